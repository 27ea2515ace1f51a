using System;
using System.Runtime.CompilerServices;

namespace VeltoEngine
{
    // Handle of an image the renderer samples (a 2D texture or a render
    // texture). Its size can be read; only render textures can be resized.
    // The sampling settings can only be set.
    public class Texture : Object
    {
        public virtual int height
        {
            get { return Internal_GetHeight(this); }
            set { throw new Exception("Only render textures can be resized; a texture's height is read-only"); }
        }

        public virtual int width
        {
            get { return Internal_GetWidth(this); }
            set { throw new Exception("Only render textures can be resized; a texture's width is read-only"); }
        }

        public extern FilterMode filterMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int anisoLevel
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern TextureWrapMode wrapMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // One texel in texture coordinates: (1 / width, 1 / height) of the
        // size the device holds.
        public Vector2 texelSize
        {
            get { Vector2 value; Internal_GetTexelSize(this, out value); return value; }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int Internal_GetWidth(Texture texture);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int Internal_GetHeight(Texture texture);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_GetTexelSize(Texture texture, out Vector2 value);
    }
}

using System.Runtime.CompilerServices;

namespace VeltoEngine
{
    // Handle of a texture with an image in memory that scripts can read and
    // write (when it is readable); Apply sends the changes to the device.
    public class Texture2D : Texture
    {
        // ARGB32 with mipmaps.
        public Texture2D(int width, int height)
        {
            Internal_Create(this, width, height, TextureFormat.ARGB32, true);
        }

        // Sizes above 10000 and unknown formats raise VeltoException.
        public Texture2D(int width, int height, TextureFormat format, bool mipmap)
        {
            Internal_Create(this, width, height, format, mipmap);
        }

        public void SetPixel(int x, int y, Color color)
        {
            INTERNAL_CALL_SetPixel(this, x, y, ref color);
        }

        public void SetPixels(Color[] colors)
        {
            SetPixels(colors, 0);
        }

        // The whole mip level, row by row from the bottom.
        public void SetPixels(Color[] colors, int miplevel)
        {
            SetPixels(0, 0, MipSize(width, miplevel), MipSize(height, miplevel), colors, miplevel);
        }

        // A block of the mip level, row by row from (x, y); the array must
        // hold at least blockWidth * blockHeight colours.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetPixels(int x, int y, int blockWidth, int blockHeight, Color[] colors, int miplevel);

        public Color[] GetPixels()
        {
            return GetPixels(0);
        }

        public Color[] GetPixels(int miplevel)
        {
            return GetPixels(0, 0, MipSize(width, miplevel), MipSize(height, miplevel), miplevel);
        }

        // A new array of blockWidth * blockHeight colours, row by row from (x, y).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Color[] GetPixels(int x, int y, int blockWidth, int blockHeight, int miplevel);

        // Sends the image to the device. makeNoLongerReadable frees the image
        // in memory after the upload: pixel access raises from then on.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Apply(bool updateMipmaps, bool makeNoLongerReadable);

        public void Apply()
        {
            Apply(true, false);
        }

        // Side of a mip level: the shift count is taken modulo 32, the result
        // is at least 1.
        private static int MipSize(int size, int miplevel)
        {
            int value = size >> miplevel;
            return value < 1 ? 1 : value;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_Create(Texture2D texture, int width, int height, TextureFormat format,
            bool mipmap);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_SetPixel(Texture2D self, int x, int y, ref Color color);
    }
}

using System.Runtime.CompilerServices;

namespace VeltoEngine
{
    // Drawing that bypasses the cameras' render queues.
    public sealed class Graphics
    {
        public Graphics()
        {
        }

        // Copies source into dest (null: the screen) through the built-in copy material.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Blit(Texture source, RenderTexture dest);

        // Draws source into dest with every pass of mat.
        public static void Blit(Texture source, RenderTexture dest, Material mat)
        {
            Blit(source, dest, mat, -1);
        }

        // Draws source into dest with one pass of mat (-1: every pass).
        public static void Blit(Texture source, RenderTexture dest, Material mat, int pass)
        {
            Internal_BlitMaterial(source, dest, mat, pass);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_BlitMaterial(Texture source, RenderTexture dest, Material mat, int pass);

        // Draws source into dest with every pass of mat, one texture
        // coordinate set per offset (in texels of source).
        public static void BlitMultiTap(Texture source, RenderTexture dest, Material mat, Vector2[] offsets)
        {
            Internal_BlitMultiTap(source, dest, mat, offsets);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_BlitMultiTap(Texture source, RenderTexture dest, Material mat,
                                                         Vector2[] offsets);

        // Screen-space texture drawing for the immediate-mode GUI.
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void DrawTexture(ref InternalDrawTextureArguments arguments);
    }
}

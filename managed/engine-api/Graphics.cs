using System.Runtime.CompilerServices;

namespace VeltoEngine
{
    // Drawing that bypasses the cameras' render queues.
    public sealed class Graphics
    {
        public Graphics()
        {
        }

        // Draws every submesh of mesh now, placed by matrix, with the material
        // pass last prepared by Material.SetPass.
        public static void DrawMeshNow(Mesh mesh, Matrix4x4 matrix)
        {
            Internal_DrawMeshNow2(mesh, matrix, -1);
        }

        // One submesh (-1: every submesh).
        private static void Internal_DrawMeshNow2(Mesh mesh, Matrix4x4 matrix, int subsetIndex)
        {
            INTERNAL_CALL_Internal_DrawMeshNow2(mesh, ref matrix, subsetIndex);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Internal_DrawMeshNow2(Mesh mesh, ref Matrix4x4 matrix, int subsetIndex);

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

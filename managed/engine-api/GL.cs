using System.Runtime.CompilerServices;

namespace VeltoEngine
{
    // Immediate-mode drawing on the graphics device, for render callbacks and
    // image effects: primitives vertex by vertex, the device's matrices and
    // clearing the render target.
    public static class GL
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Vertex3(float x, float y, float z);

        // The texture coordinate of the next vertices, on every texture unit.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void TexCoord2(float x, float y);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void MultiTexCoord2(int unit, float x, float y);

        // Starts a primitive: 1 lines, 4 triangles, 5 triangle strip, 7 quads;
        // any other mode raises VeltoException.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Begin(int mode);

        // Draws the vertices given since Begin.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void End();

        // Projects 0..1 on both axes onto the target; the view becomes identity.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void LoadOrtho();

        public static void LoadProjectionMatrix(Matrix4x4 mat)
        {
            INTERNAL_CALL_LoadProjectionMatrix(ref mat);
        }

        // Identity view and world matrices.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void LoadIdentity();

        // Saves the view, world and projection matrices (15 saves deep at most).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void PushMatrix();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void PopMatrix();

        // Clears depth and stencil, colour, or both, of the current target.
        public static void Clear(bool clearDepth, bool clearColor, Color backgroundColor)
        {
            INTERNAL_CALL_Clear(clearDepth, clearColor, ref backgroundColor);
        }

        // Clears with the camera's skybox; a null camera does nothing.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ClearWithSkybox(bool clearDepth, Camera camera);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_LoadProjectionMatrix(ref Matrix4x4 mat);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Clear(bool clearDepth, bool clearColor, ref Color backgroundColor);
    }
}

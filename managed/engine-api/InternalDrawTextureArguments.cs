using System.Runtime.InteropServices;

namespace VeltoEngine
{
    // The arguments of Graphics.DrawTexture as the engine reads them in place.
    [StructLayout(LayoutKind.Sequential)]
    internal struct InternalDrawTextureArguments
    {
#pragma warning disable 649 // filled by the GUI's texture drawing
        public Rect screenRect;        // pixels
        public Texture texture;        // may be null
        public Rect sourceRect;        // normalised texture coordinates
        public int leftBorder;         // pixels
        public int rightBorder;
        public int topBorder;
        public int bottomBorder;
        public Color32 color;
        // The material to draw with, or null for the default GUI material.
        public Material mat;
#pragma warning restore 649
    }
}

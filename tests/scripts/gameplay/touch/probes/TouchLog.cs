using System.Globalization;
using VeltoEngine;

// The touch probes' log lines: "TouchProbe: <text>", which the touch level
// tests read.
public static class TouchLog
{
    public static void Line(string text)
    {
        Debug.Log("TouchProbe: " + text);
    }

    public static string Number(float value)
    {
        return value.ToString("0.###", CultureInfo.InvariantCulture);
    }

    // The name of the texture a button shows ("none" without one).
    public static string Image(GUITexture texture)
    {
        return texture.texture == null ? "none" : texture.texture.name;
    }
}

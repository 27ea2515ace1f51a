using System;
using System.Reflection;
using VeltoEngine;

// Opens two scroll areas and throws before closing either, in every OnGUI;
// after each frame the test asks how many areas the GUI still holds open.
public class GuiScrollThrower : MonoBehaviour
{
    // Bars are never needed (the view is smaller than the area), so no skin is.
    private static readonly GUIStyle s_Bar = new GUIStyle();

    void OnGUI()
    {
        Rect area = new Rect(10f, 10f, 100f, 80f);
        Rect view = new Rect(0f, 0f, 50f, 50f);
        GUI.BeginScrollArea(area, Vector2.zero, view, false, false, s_Bar, s_Bar);
        GUI.BeginScrollArea(area, Vector2.zero, view, false, false, s_Bar, s_Bar);
        throw new InvalidOperationException("thrown inside a scroll view");
    }

    public static int OpenScrollAreas()
    {
        PropertyInfo count = typeof(GUI).GetProperty("openScrollAreaCount", BindingFlags.NonPublic | BindingFlags.Static);
        return (int)count.GetValue(null, null);
    }
}

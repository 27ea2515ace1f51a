using VeltoEngine;

// Draws value as two vertical sliders with a skin of its own (no skin: the
// built-in default skin). Both sliders edit the one field: in a pass the wide
// one sees what the narrow one returned. 10 is at the top, 0 at the bottom.
public class SkinnedSlider : MonoBehaviour
{
    public GUISkin skin;
    public float value = 0.0f;

    void OnGUI()
    {
        GUI.SetCurrentSkin(skin);
        value = GUI.DrawVerticalSlider(new Rect(25.0f, 25.0f, 32.0f, 300.0f), value, 10.0f, 0.0f);
        value = GUI.DrawVerticalSlider(new Rect(250.0f, 25.0f, 64.0f, 600.0f), value, 10.0f, 0.0f);
    }
}

using VeltoEngine;

// One texture as a square of the screen's height in the middle of the
// screen, behind the other GUI.
public class MenuBackdrop : MonoBehaviour
{
    public Texture backdrop;

    void OnGUI()
    {
        if (!backdrop)
            return;
        GUI.depth = 100;
        Quaternion rotation = Quaternion.identity;
        Vector3 pivot = new Vector3(Mathf.Round(Screen.width * 0.5f), Mathf.Round(Screen.height * 0.5f), 0f);
        GUI.SetMatrix(PageDrawing.PlaceMatrix(pivot, 0f, ref rotation));
        float height = Screen.height;
        GUI.DrawTextureInRect(new Rect(-0.5f * height, -0.5f * height, height, height), backdrop);
    }
}

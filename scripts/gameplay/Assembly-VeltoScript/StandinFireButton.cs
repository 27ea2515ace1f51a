using VeltoEngine;

// Stand-in for the touch buttons' trigger, so that a playing level can fire
// until the weapon buttons land: the buttons' touch cycle (a touch that begins
// inside the button's screen rectangle presses it, one that ends inside
// releases it) with the trigger's image swap and flag, without its
// animation.
public class FireButton : MonoBehaviour
{
    public Texture pressedTexture;
    public Texture normalTexture;
    private Rect screenRect;

    public void Start()
    {
        screenRect = new Rect(0.0f, 0.0f, 0.0f, 0.0f);
        screenRect = guiTexture.GetScreenRect();
    }

    public void Update()
    {
        Touch[] touches = Input.touches;
        for (int i = 0; i < touches.Length; i++)
        {
            Touch touch = touches[i];
            if (touch.phase == TouchPhase.Began && screenRect.Contains(touch.position))
            {
                guiTexture.texture = pressedTexture;
                GameState.firing = true;
            }
            else if (touch.phase == TouchPhase.Ended && screenRect.Contains(touch.position))
            {
                guiTexture.texture = normalTexture;
                GameState.firing = false;
            }
        }
    }
}

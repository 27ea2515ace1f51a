using VeltoEngine;

// The touch cycle every on-screen button shares. The button is a GUI texture;
// once per frame it reads the whole touch list itself and, for every touch
// that begins inside its screen rectangle, runs its press steps, for every
// touch that ends inside it, its release steps. Moved, stationary and
// cancelled touches do nothing; the rectangle is half-open (left and bottom
// edges inside, right and top edges outside) and taken once, at start. The
// image shown is the button's only state. While the pause window is open no
// button reads a touch: the window's buttons are the only controls. The menu
// takes one choice at a time: while a confirmation window is open, or once a
// stage has begun loading, its buttons act on no touch.
public abstract class TouchButton : MonoBehaviour
{
    // The volume scale of the menu buttons' click.
    public const float ClickVolume = 0.7f;

    public Texture pressedTexture;
    public Texture normalTexture;
    public AudioClip clickSound;
    protected Rect screenRect;

    public void Start()
    {
        StartButton();
    }

    public void Update()
    {
        if (PauseMenu.gamePaused)
        {
            WhilePaused();
            return;
        }
        if (!ReadsTouches())
            return;
        Touch[] touches = Input.touches;
        bool menuBusy = ConfirmDialog.windowShown || StageLoadButton.stageLoading;
        for (int i = 0; i < touches.Length; i++)
        {
            if (menuBusy)
                TakeTouchWhileMenuBusy(touches[i]);
            else
                TakeTouch(touches[i]);
        }
    }

    // One touch of the frame: a press when it begins inside, a release when
    // it ends inside.
    protected virtual void TakeTouch(Touch touch)
    {
        if (touch.phase == TouchPhase.Began && screenRect.Contains(touch.position))
            Press();
        else if (touch.phase == TouchPhase.Ended && screenRect.Contains(touch.position))
            Release();
    }

    // Every frame of a pause, instead of the touches.
    protected virtual void WhilePaused()
    {
    }

    // One touch of a frame in which the menu takes no choice: no action.
    protected virtual void TakeTouchWhileMenuBusy(Touch touch)
    {
    }

    // Takes the rectangle; members with more to do at start override it.
    protected virtual void StartButton()
    {
        TakeScreenRect();
    }

    // Whether this frame's touches are read at all.
    protected virtual bool ReadsTouches()
    {
        return true;
    }

    protected virtual void Press()
    {
    }

    protected virtual void Release()
    {
    }

    // Zeroed first, so that a button without a GUI texture contains nothing.
    protected void TakeScreenRect()
    {
        screenRect = new Rect(0.0f, 0.0f, 0.0f, 0.0f);
        screenRect = guiTexture.GetScreenRect();
    }

    protected void Click()
    {
        audio.PlayOneShot(clickSound, ClickVolume);
    }

    // The press steps of the clicking members: the click, then the pressed
    // image.
    protected void ClickAndShowPressed()
    {
        Click();
        ShowPressed();
    }

    protected void ShowPressed()
    {
        guiTexture.texture = pressedTexture;
    }

    protected void ShowNormal()
    {
        guiTexture.texture = normalTexture;
    }
}

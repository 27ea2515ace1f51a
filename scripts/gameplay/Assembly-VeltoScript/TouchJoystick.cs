using VeltoEngine;

// The on-screen thumb stick: a GUI texture on the same game object that reads
// the touch list each frame, follows its owning finger and publishes axes
// (each -1..1) and tapCount for the stick control schemes. A finger belongs
// to at most one joystick, the one it touched or slid into last.
//
// Stick mode moves the graphic with the finger inside a box of one graphic
// size about its rest place; the output is the graphic's offset. Pad mode
// keeps the graphic still and dims it; the output is the finger's offset
// from where it touched down, over half the pad's size.
//
//   touch of the frame                         effect
//   hits, its finger not the owner             claims: owner, tap counted,
//                                              other joysticks release it
//   its finger is the owner                    follows; ended or cancelled
//                                              resets the joystick
//   neither                                    ignored
//   (no touches at all)                        reset
//
// While the pause window is open the joystick is at rest and takes no touch;
// a finger that was down during the pause drives no joystick after it until
// it lifts, so that a stick held into a pause is not held after it.
public class TouchJoystick : MonoBehaviour
{
    // Finger ids beyond this are not remembered across a pause.
    const int kRememberedFingers = 32;

    // Dead zones at or above 1 would divide by zero when rescaling; the
    // rescaled range starts at most here.
    const float kLargestRescaledDeadZone = 0.99f;
    const float kPadIdleAlpha = 0.025f;
    const float kPadHeldAlpha = 0.15f;

    // Every joystick of the scene, rebuilt by the first joystick to update
    // after it is invalidated (a joystick starting or being disabled).
    public static TouchJoystick[] allJoysticks;
    public static bool allJoysticksValid = false;
    // Seconds.
    public static float tapWindow = 0.3f;

    public bool padMode = false;
    // Screen pixels; taken from the rest inset at start when the graphic has
    // a texture.
    public Rect padArea = new Rect(0.0f, 0.0f, 0.0f, 0.0f);
    // Per axis, in 0..1.
    public Vector2 deadZone = Vector2.zero;
    public bool rescaleAfterDeadZone = false;
    public Vector2 axes = Vector2.zero;
    public int tapCount = 0;
    public int ownerFinger = -1;
    public float tapWindowLeft = 0.0f;
    public Vector2 padOrigin = Vector2.zero;
    // The graphic's rest inset in absolute screen pixels.
    public Rect homeInset;
    public Vector2 halfSize;
    public Vector2 homeCenter;
    public JoystickBounds travel = new JoystickBounds();
    // The GUI texture of the own game object.
    public GUITexture graphic;
    // One bit per finger id that was down during a pause and has not lifted
    // since.
    int pausedFingers = 0;

    void Start()
    {
        // A level load leaves the list of the previous level's joysticks
        // behind without anyone disabling them: every new joystick makes the
        // next update rebuild it.
        allJoysticksValid = false;
        graphic = (GUITexture)GetComponent(typeof(GUITexture));
        homeInset = graphic.pixelInset;
        Transform place = transform;
        homeInset.x += place.position.x * Screen.width;
        homeInset.y += place.position.y * Screen.height;
        Vector3 position = place.position;
        position.x = 0.0f;
        place.position = position;
        position = place.position;
        position.y = 0.0f;
        place.position = position;
        if (padMode) {
            if (graphic.texture != null)
                padArea = homeInset;
        } else {
            halfSize = new Vector2(homeInset.width * 0.5f, homeInset.height * 0.5f);
            homeCenter = new Vector2(homeInset.x + halfSize.x, homeInset.y + halfSize.y);
            travel.min = new Vector2(homeInset.x - halfSize.x, homeInset.y - halfSize.y);
            travel.max = new Vector2(homeInset.x + halfSize.x, homeInset.y + halfSize.y);
        }
    }

    public virtual void DisableStick()
    {
        gameObject.active = false;
        allJoysticksValid = false;
    }

    public virtual void ResetStick()
    {
        graphic.pixelInset = homeInset;
        ownerFinger = -1;
        axes = Vector2.zero;
        padOrigin = Vector2.zero;
        if (padMode)
            SetAlpha(kPadIdleAlpha);
    }

    public virtual bool IsHeld()
    {
        return ownerFinger != -1;
    }

    public virtual void ReleaseIfOwner(int fingerId)
    {
        if (ownerFinger == fingerId)
            ResetStick();
    }

    void Update()
    {
        if (!allJoysticksValid) {
            allJoysticks = FindJoysticks();
            allJoysticksValid = true;
        }
        if (tapWindowLeft > 0.0f)
            tapWindowLeft -= Time.deltaTime;
        else
            tapCount = 0;

        int count = Input.touchCount;
        if (count == 0) {
            ResetStick();
            pausedFingers = 0;
        }
        bool paused = PauseMenu.gamePaused;
        if (paused)
            ResetStick();
        for (int i = 0; i < count; i++) {
            Touch touch = Input.GetTouch(i);
            if (paused)
                RememberPausedFinger(touch);
            else if (!ForgetPausedFinger(touch))
                TakeTouch(touch);
        }

        if (!padMode) {
            Rect inset = graphic.pixelInset;
            axes.x = (inset.x + halfSize.x - homeCenter.x) / halfSize.x;
            axes.y = (inset.y + halfSize.y - homeCenter.y) / halfSize.y;
        }
        axes.x = ApplyDeadZone(axes.x, deadZone.x);
        axes.y = ApplyDeadZone(axes.y, deadZone.y);
    }

    // Marks a finger down during a pause (one that lifts in it is done).
    void RememberPausedFinger(Touch touch)
    {
        int finger = touch.fingerId;
        if (finger < 0 || finger >= kRememberedFingers)
            return;
        if (touch.phase == TouchPhase.Ended || touch.phase == TouchPhase.Canceled)
            pausedFingers &= ~(1 << finger);
        else
            pausedFingers |= 1 << finger;
    }

    // Whether the touch's finger was down during the last pause and has not
    // lifted since; its end clears the mark.
    bool ForgetPausedFinger(Touch touch)
    {
        int finger = touch.fingerId;
        if (finger < 0 || finger >= kRememberedFingers || (pausedFingers & (1 << finger)) == 0)
            return false;
        if (touch.phase == TouchPhase.Ended || touch.phase == TouchPhase.Canceled)
            pausedFingers &= ~(1 << finger);
        return true;
    }

    static TouchJoystick[] FindJoysticks()
    {
        Object[] found = FindObjectsOfType(typeof(TouchJoystick));
        TouchJoystick[] joysticks = new TouchJoystick[found.Length];
        for (int i = 0; i < found.Length; i++)
            joysticks[i] = (TouchJoystick)found[i];
        return joysticks;
    }

    // Claims the joystick for a hitting touch of another finger, then lets
    // the owning finger drive it.
    void TakeTouch(Touch touch)
    {
        Vector2 target = touch.position - halfSize;
        bool hit = padMode ? padArea.Contains(touch.position)
                           : graphic.HitTest(new Vector3(touch.position.x, touch.position.y, 0.0f));
        if (hit && touch.fingerId != ownerFinger)
            Claim(touch);
        if (touch.fingerId != ownerFinger)
            return;
        if (touch.tapCount > tapCount)
            tapCount = touch.tapCount;
        if (padMode) {
            axes.x = Mathf.Clamp((touch.position.x - padOrigin.x) / (padArea.width / 2.0f), -1.0f, 1.0f);
            axes.y = Mathf.Clamp((touch.position.y - padOrigin.y) / (padArea.height / 2.0f), -1.0f, 1.0f);
        } else {
            Rect inset = graphic.pixelInset;
            inset.x = Mathf.Clamp(target.x, travel.min.x, travel.max.x);
            graphic.pixelInset = inset;
            inset = graphic.pixelInset;
            inset.y = Mathf.Clamp(target.y, travel.min.y, travel.max.y);
            graphic.pixelInset = inset;
        }
        if (touch.phase == TouchPhase.Ended || touch.phase == TouchPhase.Canceled)
            ResetStick();
    }

    void Claim(Touch touch)
    {
        if (padMode) {
            SetAlpha(kPadHeldAlpha);
            padOrigin = touch.position;
        }
        ownerFinger = touch.fingerId;
        if (tapWindowLeft > 0.0f) {
            tapCount += 1;
        } else {
            tapCount = 1;
            tapWindowLeft = tapWindow;
        }
        for (int i = 0; i < allJoysticks.Length; i++) {
            TouchJoystick other = allJoysticks[i];
            if (other != this)
                other.ReleaseIfOwner(touch.fingerId);
        }
    }

    void SetAlpha(float alpha)
    {
        Color tint = graphic.color;
        tint.a = alpha;
        graphic.color = tint;
    }

    // Zero inside the zone; beyond it unchanged, or stretched back to the
    // full range when rescaling.
    float ApplyDeadZone(float axis, float zone)
    {
        if (rescaleAfterDeadZone && zone > kLargestRescaledDeadZone)
            zone = kLargestRescaledDeadZone;
        float a = Mathf.Abs(axis);
        if (a < zone)
            return 0.0f;
        if (!rescaleAfterDeadZone)
            return axis;
        return Mathf.Sign(axis) * (a - zone) / (1.0f - zone);
    }
}

using VeltoEngine;

// Logs, once per frame after every script's step, what the stick level's
// joysticks and characters hold, for the stick level tests' tables:
//   "KitProbe: home NAME inset (x, y, w, h) half (x, y) centre (x, y)
//    travel (x0, y0) (x1, y1) place (x, y, z)"             once per stick
//   "KitProbe: frame F stick NAME active A held H axes (x, y) taps N owner (x, y)|none
//    inset (x, y) alpha A"
//   "KitProbe: frame F body NAME at (x, y, z) local (x, y, z) angles (x, y, z)"
//   "KitProbe: frame F twin A+B firing F ammo N"  the playing clips, with a twin control
//   "KitProbe: frame F load N"                                the level's load count
// (owner: the screen position of the touch whose finger owns the stick).
// It can hide an object as it starts. In the first load of the level it sets the fire mode (stickFire) and, at
// stageClearFrame, starts the game state's stage clear, which loads the level
// again; in a later load it ends the game at gameOverFrame. At stopFrame it
// sends the stop message to the controlled character. Quits after frames.
public class StickProbe : MonoBehaviour
{
    // Loads of a probed level in this run.
    static int s_Loads = 0;

    public TouchJoystick[] sticks;
    public Transform[] bodies;
    public TwinStickShooterControl twin;
    // The fire mode set in the first load, with a twin control: 1 fires with
    // the aim stick, 0 with the fire button.
    public int stickFire = 1;
    // Deactivated as the probe starts, so that the characters starting after
    // it stay where the scene put them.
    public GameObject hiddenAtStart;
    public int frames = 300;
    // 0: never.
    public int stageClearFrame = 0;
    public int gameOverFrame = 0;
    // The character whose control stops at stopFrame (0: never).
    public GameObject controlled;
    public int stopFrame = 0;
    bool m_LoggedHomes = false;

    void Start()
    {
        s_Loads += 1;
        if (hiddenAtStart != null)
            hiddenAtStart.active = false;
        if (twin != null && s_Loads == 1)
            GameState.stickFire = stickFire;
    }

    void LateUpdate()
    {
        int frame = Time.frameCount;
        if (!m_LoggedHomes) {
            m_LoggedHomes = true;
            for (int i = 0; i < sticks.Length; i++)
                LogHome(sticks[i]);
        }
        KitLog.Line("frame " + frame + " load " + s_Loads + " screen " + Screen.width + " " + Screen.height);
        for (int i = 0; i < sticks.Length; i++)
            LogStick(frame, sticks[i]);
        for (int i = 0; i < bodies.Length; i++)
            LogBody(frame, bodies[i]);
        if (twin != null)
            LogTwin(frame);
        if (s_Loads == 1 && frame == stageClearFrame) {
            GameState state = (GameState)GameObject.Find(ScriptNames.GameState).GetComponent(ScriptNames.GameState);
            state.StartCoroutine_Auto(state.StageClear());
        }
        if (s_Loads > 1 && frame == gameOverFrame)
            GameState.gameOver = true;
        if (frame == stopFrame)
            controlled.SendMessage("StopControl");
        if (frame >= frames)
            Application.Quit();
    }

    static string Pair(float x, float y)
    {
        return "(" + KitLog.Number(x) + ", " + KitLog.Number(y) + ")";
    }

    void LogHome(TouchJoystick stick)
    {
        Rect home = stick.homeInset;
        KitLog.Line("home " + stick.name + " inset (" + KitLog.Number(home.x) + ", " + KitLog.Number(home.y) + ", "
                    + KitLog.Number(home.width) + ", " + KitLog.Number(home.height) + ") half "
                    + Pair(stick.halfSize.x, stick.halfSize.y) + " centre " + Pair(stick.homeCenter.x, stick.homeCenter.y)
                    + " travel " + Pair(stick.travel.min.x, stick.travel.min.y) + " " + Pair(stick.travel.max.x, stick.travel.max.y)
                    + " place " + KitLog.Vector(stick.transform.position));
    }

    void LogStick(int frame, TouchJoystick stick)
    {
        string owner = "none";
        for (int i = 0; i < Input.touchCount; i++) {
            Touch touch = Input.GetTouch(i);
            if (touch.fingerId == stick.ownerFinger)
                owner = Pair(touch.position.x, touch.position.y);
        }
        Rect inset = stick.graphic.pixelInset;
        KitLog.Line("frame " + frame + " stick " + stick.name + " active " + stick.gameObject.active + " held " + stick.IsHeld() + " axes "
                    + Pair(stick.axes.x, stick.axes.y) + " taps " + stick.tapCount + " owner " + owner + " inset "
                    + Pair(inset.x, inset.y) + " alpha " + KitLog.Number(stick.graphic.color.a));
    }

    void LogBody(int frame, Transform body)
    {
        KitLog.Line("frame " + frame + " body " + body.name + " at " + KitLog.Vector(body.position) + " local "
                    + KitLog.Vector(body.localPosition) + " angles " + KitLog.Vector(body.eulerAngles));
    }

    void LogTwin(int frame)
    {
        Animation body = twin.animatedBody.animation;
        string playing = "";
        string[] names = { AnimationNames.ModelIdle, AnimationNames.ModelShoot, AnimationNames.StickRun, AnimationNames.StickAction };
        for (int i = 0; i < names.Length; i++) {
            if (body.IsPlaying(names[i]))
                playing += (playing.Length == 0 ? "" : "+") + names[i];
        }
        if (playing.Length == 0)
            playing = "none";
        KitLog.Line("frame " + frame + " twin " + playing + " firing " + GameState.firing + " ammo " + GameState.ammo);
    }
}

using VeltoEngine;

// Kept across the levels of the flow bundle from the start-up level on: logs
// every level change ("level NAME index I frame N time T") and, in a playing
// level, hurts the player to death `deathDelay` seconds after the level
// started, so that the game goes on to its game over. Until then it logs,
// every frame of a playing level, the controls of the fire modes
// ("fire frame N button shown|hidden aim shown|hidden held H firing F ammo
// A"). With the probe's own key set in the preferences it goes straight to
// the next-stage level.
public class FlowProbe : MonoBehaviour
{
    public const string JumpKey = "probejump";
    // The stage levels' right-hand stick.
    public const string AimStick = "Aim Stick";

    public float deathDelay = 2.0f;
    public int frames = 600;

    private string m_Level = "";
    private float m_LevelStart = 0.0f;
    private bool m_Killed = false;
    private bool m_Jump = false;

    public void Start()
    {
        DontDestroyOnLoad(gameObject);
        m_Jump = PlayerPrefs.GetInt(JumpKey) == 1;
    }

    public void Update()
    {
        if (Application.loadedLevelName != m_Level)
        {
            m_Level = Application.loadedLevelName;
            m_LevelStart = Time.time;
            m_Killed = false;
            TouchLog.Line("level " + m_Level + " index " + Application.loadedLevel + " frame " + Time.frameCount +
                " time " + TouchLog.Number(Time.time));
        }
        if (m_Jump)
        {
            m_Jump = false;
            Application.LoadLevel(LevelNames.NextStage);
        }
        if (!m_Killed && m_Level.StartsWith(LevelNames.StagePrefix))
            LogFireControls();
        if (!m_Killed && m_Level.StartsWith(LevelNames.StagePrefix) && Time.time >= m_LevelStart + deathDelay)
        {
            m_Killed = true;
            GameObject player = GameObject.FindWithTag(GameTags.Player);
            TouchLog.Line("stage " + GameState.stage + " fire mode " + GameState.stickFire);
            ((PlayerVitals)player.GetComponent(typeof(PlayerVitals))).TakeDamage(100);
        }
        if (Time.frameCount >= frames)
        {
            TouchLog.Line("done");
            Application.Quit();
        }
    }

    // Only active objects are found: a hidden control is not.
    private void LogFireControls()
    {
        GameObject button = GameObject.Find(ObjectNames.FireButton);
        GameObject aim = GameObject.Find(AimStick);
        bool held = aim != null && ((TouchJoystick)aim.GetComponent(typeof(TouchJoystick))).IsHeld();
        TouchLog.Line("fire frame " + Time.frameCount + " button " + (button != null ? "shown" : "hidden") + " aim " +
            (aim != null ? "shown" : "hidden") + " held " + held + " firing " + GameState.firing + " ammo " +
            GameState.ammo);
    }
}

using VeltoEngine;

// Kept across the levels of the flow bundle from the start-up level on: logs
// every level change ("level NAME index I frame N time T") and, in a playing
// level, hurts the player to death `deathDelay` seconds after the level
// started, so that the game goes on to its game over.
public class FlowProbe : MonoBehaviour
{
    public float deathDelay = 2.0f;
    public int frames = 600;

    private string m_Level = "";
    private float m_LevelStart = 0.0f;
    private bool m_Killed = false;

    public void Start()
    {
        DontDestroyOnLoad(gameObject);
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
}

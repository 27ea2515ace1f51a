using VeltoEngine;

// Kept across the levels of the flow bundle from the start-up level on: logs
// every level change ("level NAME index I frame N time T", then the weapon's
// flags as the level's scripts have started: "flags reloading R firing F")
// and, in a playing level, hurts the player to death `deathDelay` seconds
// after the level started, so that the game goes on to its game over. It
// logs, every frame of a playing level, the controls of the fire modes, the
// clips of the player model that the weapon buttons cross-fade, the game's
// two outcomes and the model's local pose ("fire frame N button shown|hidden
// aim shown|hidden held H firing F ammo A reloading R model
// CLIP[+CLIP...]|none over O cleared C pose X,Y,Z,RX,RY,RZ time T paused P
// health H score S weapon W specials S1,S2 enemies N at X,Z dead D kills
// K / T": the game time, whether the pause window is open, the living
// enemies and the sum of their places, the fallen ones, the stage's kills
// and target, which the HUD's counter shows). With its death-delay key set
// (milliseconds) the blow comes that long into the level instead of
// `deathDelay`. With its foe
// key set it places an enemy in the line of fire as it strikes the player
// down ("foe placed frame N"), or, with its foe-delay key set
// (milliseconds), that long into the level. With its cleared-hit key set
// (milliseconds) it strikes the player down that long after the stage is
// cleared instead
// (its foe still comes `deathDelay` seconds into the level): it logs the
// clear ("cleared frame N") and the blow ("struck frame N health H1 to H2
// over O"). In every level's fifth frame it
// logs the banner rotators alive ("banners N in NAME"). It follows a
// grenade's explosion from its making to its end ("blast made frame N",
// then "blast gone after S s", or "blast gone with its level after S s").
// On the front end's screens it logs, every frame, the page shown and
// whether the pause window is open ("page frame N help T at P paused X" on
// the help pages: the target page and the scroll position; "page frame N
// showcase P paused X" on the skin showcase).
// In the menu's first frame it logs what the play and continue buttons hide
// while a stage loads ("menu play hides NAME:KIND,NAME:KIND..."), and every
// frame whether a dialog window is shown, whether a stage is loading, and
// the images of the options and reset buttons ("menu frame N dialog D
// loading L options IMAGE reset IMAGE"). With one of the probe's own keys set in the
// preferences it goes straight to the next-stage level, or to the game-over
// level. It ends the run after `frames` frames ("done"), or as many as its
// frames key says.
public class FlowProbe : MonoBehaviour
{
    public const string JumpKey = "probejump";
    public const string GameOverKey = "probegameover";
    public const string FoeKey = "probefoe";
    public const string ClearedHitKey = "probeclearedhit";
    public const string DeathDelayKey = "probedeathdelay";
    public const string FoeDelayKey = "probefoedelay";
    public const string FramesKey = "probeframes";
    // How far ahead of the gun the foe stands.
    public const float FoeDistance = 4.0f;
    // The stage levels' right-hand stick.
    public const string AimStick = "Aim Stick";
    // What a grenade leaves: the clone of the arena's explosion prefab.
    public const string Blast = "Grenade Blast(Clone)";

    public float deathDelay = 2.0f;
    public int frames = 600;

    private string m_Level = "";
    private float m_LevelStart = 0.0f;
    private int m_LevelFrames = 0;
    private bool m_Killed = false;
    private bool m_Jump = false;
    private bool m_GameOver = false;
    private bool m_Foe = false;
    private bool m_FoePlaced = false;
    // Seconds from the stage's clear to the blow; 0: the blow comes
    // deathDelay seconds into the level.
    private float m_ClearedHitDelay = 0.0f;
    // Seconds into the level to the foe; 0: deathDelay.
    private float m_FoeDelay = 0.0f;
    // When this level's stage was cleared (-1: not yet).
    private float m_ClearedAt = -1.0f;
    private GameObject m_Blast = null;
    private float m_BlastMade = 0.0f;
    private bool m_HiddenItemsLogged = false;

    public void Start()
    {
        DontDestroyOnLoad(gameObject);
        m_Jump = PlayerPrefs.GetInt(JumpKey) == 1;
        m_GameOver = PlayerPrefs.GetInt(GameOverKey) == 1;
        m_Foe = PlayerPrefs.GetInt(FoeKey) == 1;
        m_ClearedHitDelay = PlayerPrefs.GetInt(ClearedHitKey) / 1000.0f;
        m_FoeDelay = PlayerPrefs.GetInt(FoeDelayKey) / 1000.0f;
        if (PlayerPrefs.GetInt(FramesKey) > 0)
            frames = PlayerPrefs.GetInt(FramesKey);
        if (PlayerPrefs.GetInt(DeathDelayKey) > 0)
            deathDelay = PlayerPrefs.GetInt(DeathDelayKey) / 1000.0f;
    }

    public void Update()
    {
        FollowBlast();
        if (Application.loadedLevelName != m_Level)
        {
            m_Level = Application.loadedLevelName;
            m_LevelStart = Time.time;
            m_LevelFrames = 0;
            m_Killed = false;
            m_FoePlaced = false;
            m_ClearedAt = -1.0f;
            m_HiddenItemsLogged = false;
            TouchLog.Line("level " + m_Level + " index " + Application.loadedLevel + " frame " + Time.frameCount +
                " time " + TouchLog.Number(Time.time));
            TouchLog.Line("flags reloading " + GameState.reloading + " firing " + GameState.firing);
        }
        // A rotator that removes itself at its start is gone by then.
        if (++m_LevelFrames == 5)
            TouchLog.Line("banners " + FindObjectsOfType(typeof(AdBannerRotator)).Length + " in " + m_Level);
        if (m_Jump)
        {
            m_Jump = false;
            Application.LoadLevel(LevelNames.NextStage);
        }
        if (m_GameOver)
        {
            m_GameOver = false;
            Application.LoadLevel(LevelNames.GameOver);
        }
        if (m_Level == LevelNames.Menu)
        {
            LogMenuHiddenItems();
            LogMenuState();
        }
        LogFrontEndPage();
        if (m_Level.StartsWith(LevelNames.StagePrefix))
        {
            LogFireControls();
            StrikeWhenDue();
        }
        if (Time.frameCount >= frames)
        {
            TouchLog.Line("done");
            Application.Quit();
        }
    }

    // The foe comes deathDelay seconds into the level; the blow then too, or
    // the cleared-hit delay after the stage's clear.
    private void StrikeWhenDue()
    {
        if (m_ClearedAt < 0.0f && GameState.stageCleared)
        {
            m_ClearedAt = Time.time;
            TouchLog.Line("cleared frame " + Time.frameCount);
        }
        bool foeDue = Time.time >= m_LevelStart + (m_FoeDelay > 0.0f ? m_FoeDelay : deathDelay);
        bool blowDue = !m_Killed && (m_ClearedHitDelay > 0.0f
            ? m_ClearedAt >= 0.0f && Time.time >= m_ClearedAt + m_ClearedHitDelay
            : Time.time >= m_LevelStart + deathDelay);
        if (blowDue)
            TouchLog.Line("stage " + GameState.stage + " fire mode " + GameState.stickFire);
        if (m_Foe && foeDue && !m_FoePlaced)
        {
            m_FoePlaced = true;
            PlaceFoe();
        }
        if (!blowDue)
            return;
        m_Killed = true;
        GameObject player = GameObject.FindWithTag(GameTags.Player);
        int before = GameState.health;
        ((PlayerVitals)player.GetComponent(typeof(PlayerVitals))).TakeDamage(100);
        if (m_ClearedHitDelay > 0.0f)
        {
            TouchLog.Line("struck frame " + Time.frameCount + " health " + before + " to " + GameState.health + " over " +
                GameState.gameOver);
        }
    }

    // Runs before the level change is noted: a blast gone in the first frame
    // of another level went with its level.
    private void FollowBlast()
    {
        if (m_Blast == null && m_BlastMade > 0.0f)
        {
            string how = Application.loadedLevelName != m_Level ? "gone with its level" : "gone";
            TouchLog.Line("blast " + how + " after " + TouchLog.Number(Time.time - m_BlastMade) + " s");
            m_BlastMade = 0.0f;
        }
        if (m_Blast == null)
        {
            m_Blast = GameObject.Find(Blast);
            if (m_Blast != null)
            {
                m_BlastMade = Time.time;
                TouchLog.Line("blast made frame " + Time.frameCount);
            }
        }
    }

    private void LogFrontEndPage()
    {
        GameObject help = GameObject.Find("Help Pages");
        if (help != null)
        {
            ScrollList list = (ScrollList)help.GetComponent(typeof(ScrollList));
            TouchLog.Line("page frame " + Time.frameCount + " help " + list.targetIndex + " at " +
                TouchLog.Number(list.scrollPosition) + " paused " + PauseMenu.gamePaused);
        }
        GameObject showcase = GameObject.Find("Showcase");
        if (showcase != null)
        {
            SkinShowcaseScreen screen = (SkinShowcaseScreen)showcase.GetComponent(typeof(SkinShowcaseScreen));
            TouchLog.Line("page frame " + Time.frameCount + " showcase " + screen.page + " paused " +
                PauseMenu.gamePaused);
        }
    }

    // What the play and continue buttons disable when they load a stage:
    // each hidden item as its object's name and its component's kind.
    private void LogMenuHiddenItems()
    {
        if (m_HiddenItemsLogged)
            return;
        m_HiddenItemsLogged = true;
        PlayButton play = (PlayButton)GameObject.Find("Play Button").GetComponent(typeof(PlayButton));
        LogHiddenItems("play", play.hiddenItems);
        StageStartButton resume =
            (StageStartButton)GameObject.Find("Continue Button").GetComponent(typeof(StageStartButton));
        LogHiddenItems("continue", resume.hiddenItems);
    }

    private static void LogMenuState()
    {
        TouchLog.Line("menu frame " + Time.frameCount + " dialog " + ConfirmDialog.windowShown + " loading " +
            StageLoadButton.stageLoading + " options " + TouchLog.Image(GameObject.Find("Options Button").guiTexture) +
            " reset " + TouchLog.Image(GameObject.Find("Reset Button").guiTexture));
    }

    private static void LogHiddenItems(string button, Behaviour[] items)
    {
        string names = "";
        foreach (Behaviour item in items)
        {
            string name = item == null ? "null" : item.gameObject.name + ":" + item.GetType().Name;
            names += (names.Length == 0 ? "" : ",") + name;
        }
        TouchLog.Line("menu " + button + " hides " + names);
    }

    // Only active objects are found: a hidden control is not.
    private void LogFireControls()
    {
        GameObject button = GameObject.Find(ObjectNames.FireButton);
        GameObject aim = GameObject.Find(AimStick);
        bool held = aim != null && ((TouchJoystick)aim.GetComponent(typeof(TouchJoystick))).IsHeld();
        TouchLog.Line("fire frame " + Time.frameCount + " button " + (button != null ? "shown" : "hidden") + " aim " +
            (aim != null ? "shown" : "hidden") + " held " + held + " firing " + GameState.firing + " ammo " +
            GameState.ammo + " reloading " + GameState.reloading + " model " + ModelClips() + " over " +
            GameState.gameOver + " cleared " + GameState.stageCleared + " pose " + ModelPose() + " time " +
            TouchLog.Number(Time.time) + " paused " + PauseMenu.gamePaused + " health " + GameState.health +
            " score " + GameState.score + " weapon " + GameState.weaponIndex + " specials " + GameState.specialAmmo1 +
            "," + GameState.specialAmmo2 + " enemies " + Enemies() + " dead " +
            GameObject.FindGameObjectsWithTag(GameTags.DeadEnemy).Length + " kills " + GameState.stageKills + " / " +
            GameState.killsToClear);
    }

    // The living enemies: their count and the sum of their places on the
    // ground ("N at X,Z").
    private static string Enemies()
    {
        GameObject[] enemies = GameObject.FindGameObjectsWithTag(GameTags.Enemy);
        float x = 0.0f;
        float z = 0.0f;
        foreach (GameObject enemy in enemies)
        {
            x += enemy.transform.position.x;
            z += enemy.transform.position.z;
        }
        return enemies.Length + " at " + TouchLog.Number(x) + "," + TouchLog.Number(z);
    }

    // An enemy of the first wave's kind, FoeDistance ahead of the gun and
    // facing it.
    private void PlaceFoe()
    {
        GameState state = (GameState)GameObject.Find(ScriptNames.GameState).GetComponent(ScriptNames.GameState);
        Transform muzzle = GameObject.Find(ObjectNames.Weapon).transform;
        Vector3 place = muzzle.position + muzzle.forward * FoeDistance;
        place.y = 0.0f;
        GameObject foe = (GameObject)Instantiate(state.enemyPrefabs[0], place, Quaternion.identity);
        foe.transform.LookAt(new Vector3(muzzle.position.x, 0.0f, muzzle.position.z));
        TouchLog.Line("foe placed frame " + Time.frameCount);
    }

    private static string ModelPose()
    {
        GameObject model = GameObject.FindWithTag(GameTags.PlayerModel);
        if (model == null)
            return "none";
        Vector3 place = model.transform.localPosition;
        Vector3 angles = model.transform.localEulerAngles;
        return TouchLog.Number(place.x) + "," + TouchLog.Number(place.y) + "," + TouchLog.Number(place.z) + "," +
            TouchLog.Number(angles.x) + "," + TouchLog.Number(angles.y) + "," + TouchLog.Number(angles.z);
    }

    private static string ModelClips()
    {
        GameObject model = GameObject.FindWithTag(GameTags.PlayerModel);
        string[] names = { AnimationNames.ModelIdle, AnimationNames.ModelShoot, AnimationNames.ModelThrow };
        string playing = "";
        for (int i = 0; model != null && i < names.Length; i++)
        {
            if (model.animation.IsPlaying(names[i]))
                playing += (playing.Length == 0 ? "" : "+") + names[i];
        }
        return playing.Length == 0 ? "none" : playing;
    }
}

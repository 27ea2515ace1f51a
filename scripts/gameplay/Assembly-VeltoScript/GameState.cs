using System.Collections;
using VeltoEngine;

// The stage game's global state: the run-wide counters and flags in static
// fields (they outlive level loads), the saved progress in the preferences
// store, the HUD texts of one playing level, the first wave of enemies and
// the level's timed sequences (stage intro, stage clear, game over). The
// object carrying it is named after the class; other scripts find it by that
// name and start this script's coroutines on it, so they outlive the caller.
public class GameState : MonoBehaviour
{
    public static int stage = 1;
    public static int stageKills = 0;
    public static int killsToClear = 0;
    public static int score = 0;
    public static int health = 100;
    public static int reservedCounter = 0;
    public static float soundVolume = 0.7f;
    public static float hitDamage = 10.0f;
    public static float heavyHitDamage = 20.0f;
    public static bool firing = false;
    public static bool reloading = false;
    public static int ammo = 20;
    public static int altAmmo = 10;
    public static int specialAmmo1 = 3;
    public static int specialAmmo2 = 3;
    public static int clipSize = 20;
    public static int altClipSize = 10;
    public static int weaponIndex = 0;
    public static bool stageCleared = false;
    public static bool gameOver = false;
    // 1: the primary weapon fires while the right-hand stick is held and the
    // fire button is hidden; any other value shows the fire button.
    public static int stickFire = 0;

    // Bounds of the saved values: whatever the store holds, a loaded value
    // lies in its range, so a corrupt or edited store cannot clear a stage at
    // once, fire without end or overflow the counters' checked arithmetic.
    // Stages past 9 are ordinary play, hence the generous cap.
    private const int kMaxSavedStage = 1000000;
    private const int kMaxSavedKillsTarget = 1000000;
    private const int kMaxSavedScore = 1000000000;
    private const int kMaxSavedCount = 1000000;

    // What ResetProgress writes.
    private const int kResetStage = 1;
    private const int kResetScore = 0;
    private const int kResetReserved = 0;
    private const int kResetAmmo = 20;
    private const int kResetSpecialAmmo = 3;
    private const int kResetKillsTarget = 20;

    public GameObject[] enemyPrefabs;
    // Its own transform and those of all its descendants are the spawn points.
    public GameObject spawnRoot;
    public GUIText killsText;
    public GUIText stageText;
    public GUIText scoreText;
    public Behaviour stageClearScreen;
    public Behaviour gameOverScreen;
    public GUIText stageTitle;
    public GUIText ammoText;
    public GUIText special1Text;
    public GUIText special2Text;
    public GUIText messageText;
    // Found at start.
    public HealthBar healthBar;

    // This level's stage: whether it has begun (Start ran), whether its
    // clear has been saved, whether it has ended (its kills added to the
    // running total), and whether its lost game has been reported from this
    // level, each once.
    private bool stageBegun = false;
    private bool clearSaved = false;
    private bool stageEnded = false;
    private bool lostGameReported = false;

    public void Start()
    {
        if (PlayerPrefs.HasKey(PreferenceKeys.ProgressFlag))
            LoadProgress();
        else
            ResetProgress();
        health = 100;
        stageKills = 0;
        stageCleared = false;
        gameOver = false;
        // The weapon's flags outlive the level that set them, but not what
        // clears them: a reload ended by the level change never clears its
        // flag (the stick would never fire again), and a trigger held when the
        // level ended was never released.
        firing = false;
        reloading = false;
        stageBegun = true;
        healthBar = (HealthBar)GameObject.Find(ObjectNames.HealthBar).GetComponent(ScriptNames.HealthBar);
        ShowStage();
        Debug.Log("Stage " + stage + " loaded: " + killsToClear + " kills to clear");
        UpdateKills();
        AddScore(0);
        RefreshAmmoHud();
        ShowHealth();
        ApplyFireMode();
        StartCoroutine_Auto(StageIntro());
    }

    public void LoadProgress()
    {
        ReadProgress();
        stickFire = PlayerPrefs.GetInt(PreferenceKeys.FireMode);
    }

    // Keeps the fire mode: it is written back with its current value.
    public void ResetProgress()
    {
        PlayerPrefs.SetInt(PreferenceKeys.ProgressFlag, 1);
        PlayerPrefs.SetInt(PreferenceKeys.Stage, kResetStage);
        PlayerPrefs.SetInt(PreferenceKeys.Score, kResetScore);
        PlayerPrefs.SetInt(PreferenceKeys.Reserved, kResetReserved);
        PlayerPrefs.SetInt(PreferenceKeys.FireMode, stickFire);
        PlayerPrefs.SetInt(PreferenceKeys.Ammo, kResetAmmo);
        PlayerPrefs.SetInt(PreferenceKeys.Special1, kResetSpecialAmmo);
        PlayerPrefs.SetInt(PreferenceKeys.Special2, kResetSpecialAmmo);
        PlayerPrefs.SetInt(PreferenceKeys.KillsTarget, kResetKillsTarget);
        ReadProgress();
    }

    // Every saved value but the fire mode. A missing key reads as 0 and is
    // then brought into its range like any other value (the reserved counter
    // takes any value).
    private void ReadProgress()
    {
        stage = ReadSaved(PreferenceKeys.Stage, 1, kMaxSavedStage);
        score = ReadSaved(PreferenceKeys.Score, 0, kMaxSavedScore);
        reservedCounter = PlayerPrefs.GetInt(PreferenceKeys.Reserved);
        ammo = ReadSaved(PreferenceKeys.Ammo, 0, kMaxSavedCount);
        specialAmmo1 = ReadSaved(PreferenceKeys.Special1, 0, kMaxSavedCount);
        specialAmmo2 = ReadSaved(PreferenceKeys.Special2, 0, kMaxSavedCount);
        killsToClear = ReadSaved(PreferenceKeys.KillsTarget, 1, kMaxSavedKillsTarget);
    }

    // The saved integer under the key, clamped to [least, most].
    private static int ReadSaved(string key, int least, int most)
    {
        int value = PlayerPrefs.GetInt(key);
        if (value < least)
            return least;
        if (value > most)
            return most;
        return value;
    }

    public void ShowStage()
    {
        if (stage == 0)
            stage = 1;
        stageText.text = HudTexts.StagePrefix + stage;
    }

    // Equality decides the clear: kills past the target start nothing more,
    // and a stage clears once. A stage lost is not cleared.
    public void UpdateKills()
    {
        killsText.text = HudTexts.KillsPrefix + stageKills + HudTexts.KillsSeparator + killsToClear;
        if (stageKills == killsToClear && !gameOver && !stageCleared)
        {
            stageCleared = true;
            StartCoroutine_Auto(StageClear());
        }
    }

    public void AddScore(int points)
    {
        score += points;
        scoreText.text = HudTexts.ScorePrefix + score;
        PlayerPrefs.SetInt(PreferenceKeys.Score, score);
    }

    public void RefreshAmmoHud()
    {
        Vector3 place = ammoText.transform.position;
        place.x = 0.873f;
        ammoText.transform.position = place;
        place = ammoText.transform.position;
        place.y = 0.42f;
        ammoText.transform.position = place;
        ammoText.text = "" + ammo;
        special1Text.text = "" + specialAmmo1;
        special2Text.text = "" + specialAmmo2;
    }

    public void UseAmmo()
    {
        ammo -= 1;
        ammoText.text = "" + ammo;
    }

    public void ShowHealth()
    {
        healthBar.SetHealth(health);
    }

    public void RestoreHealth()
    {
        health = 100;
        ShowHealth();
    }

    public void AddSpecialAmmo1()
    {
        specialAmmo1 += 1;
        RefreshAmmoHud();
    }

    public void AddSpecialAmmo2()
    {
        specialAmmo2 += 1;
        RefreshAmmoHud();
    }

    public void ApplyFireMode()
    {
        GameObject fireButton = GameObject.Find(ObjectNames.FireButton);
        fireButton.active = stickFire != 1;
    }

    // The first wave: k x 0.2 enemies (a fraction counts as one more), at
    // most 10, each at a random spawn point, facing the player.
    public void SpawnWave(int killCount)
    {
        Transform[] points = spawnRoot.GetComponentsInChildren<Transform>();
        float count = (float)(killCount * (double)0.2f);
        if (count >= 10.0f)
            count = 10.0f;
        int spawned = 0;
        for (int i = 0; i < count; i++)
        {
            Transform point = points[Random.Range(0, points.Length)];
            GameObject prefab = enemyPrefabs[Random.Range(0, enemyPrefabs.Length)];
            GameObject enemy = (GameObject)Instantiate(prefab, point.position, point.rotation);
            GameObject player = GameObject.FindWithTag(GameTags.Player);
            enemy.transform.LookAt(player.transform);
            spawned += 1;
        }
        Debug.Log("Wave 1 of stage " + stage + ": " + spawned + " enemies");
    }

    // Clears the line 1.5 s after it showed the text, also when a later
    // message has replaced it meanwhile.
    public IEnumerator ShowMessage(string text)
    {
        messageText.text = text;
        yield return new WaitForSeconds(1.5f);
        messageText.text = "";
    }

    public IEnumerator StageIntro()
    {
        stageTitle.text = HudTexts.StagePrefix + stage;
        stageTitle.enabled = true;
        yield return new WaitForSeconds(1.5f);
        stageTitle.enabled = false;
        yield return new WaitForSeconds(1.0f);
        StartCoroutine_Auto(ShowMessage(HudTexts.StageStartMessage));
        yield return new WaitForSeconds(1.0f);
        SpawnWave(killsToClear);
    }

    // Saves the cleared stage's successor 3.5 s into the wait, then loads the
    // next-stage level, which goes on with the saved stage. The cleared
    // stage keeps its own number and target until it is left: the kills of
    // the wait count against the cleared stage's target on the HUD.
    public IEnumerator StageClear()
    {
        stageCleared = true;
        StartCoroutine_Auto(ShowMessage(HudTexts.StageClearedMessage));
        yield return new WaitForSeconds(3.5f);
        stageClearScreen.enabled = true;
        SaveClear();
        yield return new WaitForSeconds(2.5f);
        EndStage();
        Application.LoadLevel(LevelNames.NextStage);
    }

    public IEnumerator GameOver()
    {
        gameOver = true;
        Debug.Log("Game over at stage " + stage + ": " + stageKills + " kills, score " + score);
        yield return new WaitForSeconds(2.5f);
        gameOverScreen.enabled = true;
        yield return new WaitForSeconds(2.5f);
        EndStage();
        Application.LoadLevel(LevelNames.GameOver);
    }

    // The stage is left before the next level has replaced it: the pause
    // window's quit, or the application's end, also on the frame the wait's
    // end has asked for the next level, which then never comes. Its outcome
    // stands: a cleared stage is won (saved as the end of its wait saves it),
    // a lost game is reported as the game-over level reports it, and every
    // stage's kills join the running total.
    public void LeaveStage()
    {
        if (!stageBegun)
            return;
        if (stageCleared)
            SaveClear();
        EndStage();
        if (gameOver)
            ReportLostGame();
    }

    public void OnApplicationQuit()
    {
        LeaveStage();
    }

    // The next stage, its target and the special counts (the score is saved
    // as it changes; the ammunition is not saved).
    private void SaveClear()
    {
        if (clearSaved)
            return;
        clearSaved = true;
        Debug.Log("Stage " + stage + " cleared: score " + score);
        PlayerPrefs.SetInt(PreferenceKeys.Stage, stage + 1);
        PlayerPrefs.SetInt(PreferenceKeys.KillsTarget, killsToClear + 2);
        PlayerPrefs.SetInt(PreferenceKeys.Special1, specialAmmo1);
        PlayerPrefs.SetInt(PreferenceKeys.Special2, specialAmmo2);
    }

    // The stage's end, once, however it ends: its kills join the running
    // total, and a cleared stage's successor becomes the run's stage.
    private void EndStage()
    {
        if (stageEnded)
            return;
        stageEnded = true;
        ScoreReporter.AddToTotalKills(stageKills);
        if (stageCleared)
        {
            stage += 1;
            killsToClear += 2;
        }
    }

    // Through the leaderboard service on this object (the stage levels have
    // one), once; without it the lost game goes unreported, with a warning.
    private void ReportLostGame()
    {
        if (lostGameReported)
            return;
        lostGameReported = true;
        LeaderboardService leaderboard = (LeaderboardService)GetComponent(ScriptNames.LeaderboardService);
        if (leaderboard == null)
        {
            Debug.LogWarning("A game left at its game over has no leaderboard service on " + name +
                ": its scores are not reported");
            return;
        }
        ScoreReporter.ReportGame(leaderboard);
    }
}

using System.Collections;
using VeltoEngine;

// The rules of GameState and HealthBar: progress reset, load and its bounds,
// the HUD operations, the first wave and the timed messages and intro. The
// runner steps 1/32 s a frame.
public static class GameStateRules
{
    private const float kFrame = 1.0f / 32.0f;

    // The keys and fields of the progress, in the order of the key table.
    private struct ResetCase
    {
        public string name;
        public int fireModeBefore;
        public bool fireButtonShown;
    }

    private static readonly ResetCase[] s_ResetCases =
    {
        new ResetCase { name = "fire button mode", fireModeBefore = 0, fireButtonShown = true },
        new ResetCase { name = "stick fire kept", fireModeBefore = 1, fireButtonShown = false },
        new ResetCase { name = "another mode kept", fireModeBefore = 5, fireButtonShown = true },
    };

    // Without the progress flag, Start writes the nine keys with their reset
    // values (the fire mode with the current option) and plays stage 1.
    public static IEnumerator StartWithoutProgressResetsItKeepingTheFireMode(GameRig rig)
    {
        foreach (ResetCase c in s_ResetCases)
        {
            rig.Fresh();
            GameState.stickFire = c.fireModeBefore;
            GameState.stage = 5;
            GameState.score = 99;
            GameState.health = 3;
            GameState.gameOver = true;
            rig.NewGameState();
            Debug.Log("RULE MARK reset writes: " + c.name);
            yield return null;
            Debug.Log("RULE MARK reset writes end");
            string row = c.name + ": ";
            int[] expected = { 1, 1, 0, 0, c.fireModeBefore, 20, 3, 3, 20 };
            for (int i = 0; i < GameRig.ProgressKeys.Length; ++i)
            {
                Expect.True(PlayerPrefs.HasKey(GameRig.ProgressKeys[i]), row + "key " + GameRig.ProgressKeys[i] + " written");
                Expect.Equal(expected[i], PlayerPrefs.GetInt(GameRig.ProgressKeys[i]), row + "key " + GameRig.ProgressKeys[i]);
            }
            Expect.Equal(1, GameState.stage, row + "stage");
            Expect.Equal(20, GameState.killsToClear, row + "kills to clear");
            Expect.Equal(0, GameState.score, row + "score");
            Expect.Equal(20, GameState.ammo, row + "ammo");
            Expect.Equal(3, GameState.specialAmmo1, row + "special 1");
            Expect.Equal(3, GameState.specialAmmo2, row + "special 2");
            Expect.Equal(c.fireModeBefore, GameState.stickFire, row + "fire mode");
            Expect.Equal(100, GameState.health, row + "health");
            Expect.Equal(0, GameState.stageKills, row + "stage kills");
            Expect.False(GameState.stageCleared, row + "stage cleared");
            Expect.False(GameState.gameOver, row + "game over");
            Expect.Equal("STAGE 1", RuleProbes.Text(rig.stageText), row + "stage text");
            Expect.Equal("KILLS 0 / 20", RuleProbes.Text(rig.killsText), row + "kills text");
            Expect.Equal("SCORE 0", RuleProbes.Text(rig.scoreText), row + "score text");
            Expect.Equal("20", RuleProbes.Text(rig.ammoText), row + "ammo text");
            Expect.Equal("3", RuleProbes.Text(rig.special1Text), row + "special 1 text");
            Expect.Equal("3", RuleProbes.Text(rig.special2Text), row + "special 2 text");
            Expect.True(rig.healthBar == rig.gameState.healthBar, row + "health bar found");
            Expect.Equal(0, rig.BarEntry(), row + "health bar entry");
            Expect.Equal(c.fireButtonShown, rig.fireButton.active, row + "fire button shown");
            // The intro starts at once: its title shows.
            Expect.Equal("STAGE 1", RuleProbes.Text(rig.stageTitle), row + "stage title");
            Expect.True(RuleProbes.Enabled(rig.stageTitle), row + "stage title shown");
        }
    }

    // Saved values as the store holds them (null: no key) and as loaded.
    private struct LoadCase
    {
        public string name;
        public int?[] saved;   // stage, score, reserved, ammo, special 1, special 2, target, fire mode
        public int[] loaded;
    }

    private static readonly string[] s_LoadKeys =
    {
        PreferenceKeys.Stage, PreferenceKeys.Score, PreferenceKeys.Reserved, PreferenceKeys.Ammo,
        PreferenceKeys.Special1, PreferenceKeys.Special2, PreferenceKeys.KillsTarget, PreferenceKeys.FireMode,
    };

    private static readonly LoadCase[] s_LoadCases =
    {
        new LoadCase { name = "saved values",
            saved = new int?[] { 3, 150, 7, 12, 1, 0, 24, 1 }, loaded = new int[] { 3, 150, 7, 12, 1, 0, 24, 1 } },
        new LoadCase { name = "stages past 9 are play",
            saved = new int?[] { 12, 0, 0, 20, 3, 3, 42, 0 }, loaded = new int[] { 12, 0, 0, 20, 3, 3, 42, 0 } },
        new LoadCase { name = "missing keys read 0, then their least",
            saved = new int?[] { null, null, null, null, null, null, null, null },
            loaded = new int[] { 1, 0, 0, 0, 0, 0, 1, 0 } },
        new LoadCase { name = "a target of 0 is 1",
            saved = new int?[] { 2, 10, 0, 20, 3, 3, 0, 0 }, loaded = new int[] { 2, 10, 0, 20, 3, 3, 1, 0 } },
        new LoadCase { name = "negative values are their least",
            saved = new int?[] { -3, -100, -9, -5, -1, -7, -4, -1 }, loaded = new int[] { 1, 0, -9, 0, 0, 0, 1, -1 } },
        new LoadCase { name = "huge values are capped",
            saved = new int?[] { int.MaxValue, int.MaxValue, int.MaxValue, int.MaxValue, int.MaxValue, int.MaxValue,
                int.MaxValue, int.MaxValue },
            loaded = new int[] { 1000000, 1000000000, int.MaxValue, 1000000, 1000000, 1000000, 1000000, int.MaxValue } },
    };

    // LoadProgress reads the saved values in the key table's order and keeps
    // each in its range.
    public static IEnumerator LoadProgressKeepsSavedValuesInRange(GameRig rig)
    {
        foreach (LoadCase c in s_LoadCases)
        {
            rig.Fresh();
            PlayerPrefs.SetInt(PreferenceKeys.ProgressFlag, 1);
            for (int i = 0; i < s_LoadKeys.Length; ++i)
            {
                if (c.saved[i].HasValue)
                    PlayerPrefs.SetInt(s_LoadKeys[i], c.saved[i].Value);
            }
            rig.NewGameState().LoadProgress();
            int[] loaded = { GameState.stage, GameState.score, GameState.reservedCounter, GameState.ammo,
                GameState.specialAmmo1, GameState.specialAmmo2, GameState.killsToClear, GameState.stickFire };
            for (int i = 0; i < loaded.Length; ++i)
                Expect.Equal(c.loaded[i], loaded[i], c.name + ": " + s_LoadKeys[i]);
        }
        yield break;
    }

    // Bounded values leave room: the counters' checked arithmetic does not
    // overflow on the next score, pickup or cleared stage.
    public static IEnumerator CappedValuesLeaveRoomForPlay(GameRig rig)
    {
        PlayerPrefs.SetInt(PreferenceKeys.ProgressFlag, 1);
        foreach (string key in s_LoadKeys)
            PlayerPrefs.SetInt(key, int.MaxValue);
        GameState gameState = rig.NewGameState();
        yield return null;
        gameState.AddScore(5000);
        Expect.Equal(1000005000, GameState.score, "score after a kill");
        gameState.AddSpecialAmmo1();
        Expect.Equal(1000001, GameState.specialAmmo1, "special 1 after a pickup");
        Expect.Equal("KILLS 0 / 1000000", RuleProbes.Text(rig.killsText), "kills text");
    }

    // A saved target of 0 would clear the stage at Start.
    public static IEnumerator ASavedTargetOf0DoesNotClearTheStageAtStart(GameRig rig)
    {
        PlayerPrefs.SetInt(PreferenceKeys.ProgressFlag, 1);
        PlayerPrefs.SetInt(PreferenceKeys.KillsTarget, 0);
        rig.NewGameState();
        yield return null;
        Expect.False(GameState.stageCleared, "stage cleared");
        Expect.Equal("KILLS 0 / 1", RuleProbes.Text(rig.killsText), "kills text");
        Expect.Equal("", RuleProbes.Text(rig.messageText), "message");
    }

    private struct StageCase
    {
        public int stage;
        public int shown;
    }

    private static readonly StageCase[] s_StageCases =
    {
        new StageCase { stage = 0, shown = 1 },
        new StageCase { stage = 1, shown = 1 },
        new StageCase { stage = 7, shown = 7 },
        new StageCase { stage = 12, shown = 12 },
    };

    public static IEnumerator ShowStageShowsStage0As1AndKeepsIt(GameRig rig)
    {
        GameState gameState = rig.NewGameState();
        foreach (StageCase c in s_StageCases)
        {
            GameState.stage = c.stage;
            gameState.ShowStage();
            Expect.Equal(c.shown, GameState.stage, "stage " + c.stage);
            Expect.Equal("STAGE " + c.shown, RuleProbes.Text(rig.stageText), "stage " + c.stage + " text");
        }
        yield break;
    }

    private struct KillsCase
    {
        public int kills;
        public int target;
        public bool cleared;
    }

    private static readonly KillsCase[] s_KillsCases =
    {
        new KillsCase { kills = 0, target = 20, cleared = false },
        new KillsCase { kills = 19, target = 20, cleared = false },
        new KillsCase { kills = 20, target = 20, cleared = true },
        new KillsCase { kills = 21, target = 20, cleared = false },
        new KillsCase { kills = 1, target = 1, cleared = true },
    };

    // Equality, not at-least, clears the stage; the clear shows its message
    // at once.
    public static IEnumerator UpdateKillsClearsOnTheTargetExactly(GameRig rig)
    {
        foreach (KillsCase c in s_KillsCases)
        {
            rig.Fresh();
            GameState gameState = rig.NewGameState();
            GameState.stageKills = c.kills;
            GameState.killsToClear = c.target;
            gameState.UpdateKills();
            string row = c.kills + " of " + c.target + ": ";
            Expect.Equal("KILLS " + c.kills + " / " + c.target, RuleProbes.Text(rig.killsText), row + "text");
            Expect.Equal(c.cleared, GameState.stageCleared, row + "cleared");
            Expect.Equal(c.cleared ? "STAGE CLEARED" : "", RuleProbes.Text(rig.messageText), row + "message");
        }
        yield break;
    }

    public static IEnumerator TheHudOperationsShowAndSaveTheirCounts(GameRig rig)
    {
        GameState gameState = rig.NewGameState();
        yield return null;
        GameState.score = 40;
        gameState.AddScore(10);
        Expect.Equal(50, GameState.score, "score");
        Expect.Equal("SCORE 50", RuleProbes.Text(rig.scoreText), "score text");
        Expect.Equal(50, PlayerPrefs.GetInt(PreferenceKeys.Score), "saved score");

        Vector3 place = rig.ammoText.transform.position;
        rig.ammoText.transform.position = new Vector3(0.1f, 0.2f, 3.0f);
        GameState.ammo = 17;
        GameState.specialAmmo1 = 4;
        GameState.specialAmmo2 = 0;
        gameState.RefreshAmmoHud();
        Expect.Near(0.873f, rig.ammoText.transform.position.x, 1e-6f, "ammo text x");
        Expect.Near(0.42f, rig.ammoText.transform.position.y, 1e-6f, "ammo text y");
        Expect.Near(3.0f, rig.ammoText.transform.position.z, 1e-6f, "ammo text z kept");
        Expect.Equal("17", RuleProbes.Text(rig.ammoText), "ammo text");
        Expect.Equal("4", RuleProbes.Text(rig.special1Text), "special 1 text");
        Expect.Equal("0", RuleProbes.Text(rig.special2Text), "special 2 text");
        rig.ammoText.transform.position = place;

        gameState.UseAmmo();
        Expect.Equal(16, GameState.ammo, "ammo after a shot");
        Expect.Equal("16", RuleProbes.Text(rig.ammoText), "ammo text after a shot");
        gameState.AddSpecialAmmo1();
        gameState.AddSpecialAmmo2();
        Expect.Equal("5", RuleProbes.Text(rig.special1Text), "special 1 after a pickup");
        Expect.Equal("1", RuleProbes.Text(rig.special2Text), "special 2 after a pickup");

        GameState.health = 30;
        gameState.ShowHealth();
        Expect.Equal(7, rig.BarEntry(), "bar at 30");
        gameState.RestoreHealth();
        Expect.Equal(100, GameState.health, "health restored");
        Expect.Equal(0, rig.BarEntry(), "bar restored");

        int[] modes = { 1, 0, 2, 1 };
        foreach (int mode in modes)
        {
            rig.fireButton.active = true;
            GameState.stickFire = mode;
            gameState.ApplyFireMode();
            Expect.Equal(mode != 1, rig.fireButton.active, "fire button with mode " + mode);
        }
    }

    private struct BarCase
    {
        public int health;
        public int entry;
    }

    private static readonly BarCase[] s_BarCases =
    {
        new BarCase { health = 100, entry = 0 },
        new BarCase { health = 99, entry = 1 },
        new BarCase { health = 95, entry = 1 },
        new BarCase { health = 90, entry = 1 },
        new BarCase { health = 89, entry = 2 },
        new BarCase { health = 50, entry = 5 },
        new BarCase { health = 49, entry = 6 },
        new BarCase { health = 10, entry = 9 },
        new BarCase { health = 9, entry = 10 },
        new BarCase { health = 1, entry = 10 },
        new BarCase { health = 0, entry = 10 },
    };

    public static IEnumerator TheHealthBarShowsTenthsOfTheHealth(GameRig rig)
    {
        Expect.Equal(11, rig.healthBar.healthTextures.Length, "pictures");
        foreach (BarCase c in s_BarCases)
        {
            rig.healthBar.SetHealth(c.health);
            Expect.Equal(c.entry, rig.BarEntry(), "health " + c.health);
        }
        yield break;
    }

    private struct WaveCase
    {
        public int target;
        public int enemies;
    }

    private static readonly WaveCase[] s_WaveCases =
    {
        new WaveCase { target = 20, enemies = 4 },
        new WaveCase { target = 22, enemies = 5 },
        new WaveCase { target = 24, enemies = 5 },
        new WaveCase { target = 26, enemies = 6 },
        new WaveCase { target = 49, enemies = 10 },
        new WaveCase { target = 50, enemies = 10 },
        new WaveCase { target = 60, enemies = 10 },
        new WaveCase { target = 6, enemies = 2 },
        new WaveCase { target = 5, enemies = 1 },
        new WaveCase { target = 1, enemies = 1 },
        new WaveCase { target = 0, enemies = 0 },
    };

    // target x 0.2 enemies, a fraction raised to a whole one, at most 10, at
    // the spawn points, each facing the player.
    public static IEnumerator TheFirstWaveHasAFifthOfTheTarget(GameRig rig)
    {
        GameState gameState = rig.NewGameState();
        Vector3 player = rig.player.transform.position;
        foreach (WaveCase c in s_WaveCases)
        {
            GameRig.RemoveClones();
            gameState.SpawnWave(c.target);
            GameObject[] enemies = GameObject.FindGameObjectsWithTag(GameTags.Enemy);
            Expect.Equal(c.enemies, enemies.Length, "target " + c.target);
            foreach (GameObject enemy in enemies)
            {
                Vector3 toPlayer = (player - enemy.transform.position).normalized;
                Expect.Near(1.0f, Vector3.Dot(toPlayer, enemy.transform.forward), 1e-4f, "enemy faces the player");
                bool atAPoint = false;
                foreach (Transform point in rig.spawnRoot.GetComponentsInChildren<Transform>())
                    atAPoint = atAPoint || (point.position - enemy.transform.position).magnitude < 1e-4f;
                Expect.True(atAPoint, "enemy at a spawn point");
            }
        }
        yield break;
    }

    // Each message clears its line 1.5 s after it showed, also when a later
    // message has replaced it.
    public static IEnumerator AMessageClearsTheLine1_5sLaterEvenOverANewerOne(GameRig rig)
    {
        GameState gameState = rig.NewGameState();
        yield return null;
        gameState.StartCoroutine_Auto(gameState.ShowMessage("FIRST"));
        float shown = Time.time;
        Expect.Equal("FIRST", RuleProbes.Text(rig.messageText), "first shown at once");
        while (Time.time < shown + 0.5f)
            yield return null;
        gameState.StartCoroutine_Auto(gameState.ShowMessage("SECOND"));
        Expect.Equal("SECOND", RuleProbes.Text(rig.messageText), "second shown at once");
        while (Time.time < shown + 1.5f - kFrame)
            yield return null;
        Expect.Equal("SECOND", RuleProbes.Text(rig.messageText), "a frame before the first one's 1.5 s");
        while (Time.time < shown + 1.5f + kFrame)
            yield return null;
        Expect.Equal("", RuleProbes.Text(rig.messageText), "a frame after the first one's 1.5 s");
    }

    // Title for 1.5 s, then 1 s without, the start message, and 1 s later
    // the first wave.
    public static IEnumerator TheStageIntroShowsTheTitleThenTheMessageThenTheWave(GameRig rig)
    {
        rig.NewGameState();
        yield return null;
        float start = Time.time;
        Expect.True(RuleProbes.Enabled(rig.stageTitle), "title at start");
        Expect.Equal("STAGE 1", RuleProbes.Text(rig.stageTitle), "title text");
        while (Time.time < start + 1.5f - kFrame)
            yield return null;
        Expect.True(RuleProbes.Enabled(rig.stageTitle), "title a frame before 1.5 s");
        while (Time.time < start + 1.5f + kFrame)
            yield return null;
        Expect.False(RuleProbes.Enabled(rig.stageTitle), "title a frame after 1.5 s");
        while (Time.time < start + 2.5f - kFrame)
            yield return null;
        Expect.Equal("", RuleProbes.Text(rig.messageText), "message a frame before 2.5 s");
        while (Time.time < start + 2.5f + kFrame)
            yield return null;
        Expect.Equal("GET READY", RuleProbes.Text(rig.messageText), "message a frame after 2.5 s");
        while (Time.time < start + 3.5f - kFrame)
            yield return null;
        Expect.Equal(0, GameRig.Count(GameTags.Enemy), "enemies a frame before 3.5 s");
        while (Time.time < start + 3.5f + kFrame)
            yield return null;
        Expect.Equal(4, GameRig.Count(GameTags.Enemy), "enemies a frame after 3.5 s");
    }
}

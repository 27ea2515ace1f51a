using System.Collections;
using VeltoEngine;

// The level sequences that end in a level load: the stage clear (its saves,
// its screen and the next stage's level), the next stage's start from the
// saved values, the game over after a fatal hit (its screen and the
// game-over level), and one that comes in mid-reload. They run last, in this
// order; each load restarts the runner in the new level
// (GameRuleRunner.AwaitLevel). 1/32 s a frame.
public static class SequenceRules
{
    private const float kFrame = 1.0f / 32.0f;

    // The kill that meets the target clears the stage: the message at once;
    // after 3.5 s the screen and the saved next stage, target + 2 and both
    // special counts (not the score, saved as it changed, nor the ammo);
    // 2.5 s later the next stage's level. Until it is left the cleared stage
    // keeps its number and target: a kill of the wait shows on the HUD
    // against the cleared target, and clears nothing more.
    public static IEnumerator TheKillThatMeetsTheTargetClearsTheStage(GameRig rig)
    {
        GameState gameState = rig.NewGameState();
        yield return null;
        gameState.AddScore(70);
        GameState.specialAmmo1 = 1;
        GameState.specialAmmo2 = 4;
        GameState.ammo = 6;
        GameState.stageKills = 19;
        GameState.stageKills += 1;
        gameState.UpdateKills();
        float cleared = Time.time;
        Expect.True(GameState.stageCleared, "cleared");
        Expect.Equal("STAGE CLEARED", RuleProbes.Text(rig.messageText), "message");
        GameState.stageKills += 1;
        gameState.UpdateKills();
        while (Time.time < cleared + 3.5f - kFrame)
            yield return null;
        Expect.False(RuleProbes.Enabled(rig.stageClearScreen), "screen a frame before 3.5 s");
        Expect.Equal(1, PlayerPrefs.GetInt(PreferenceKeys.Stage), "saved stage a frame before 3.5 s");
        while (Time.time < cleared + 3.5f + kFrame)
            yield return null;
        Expect.True(RuleProbes.Enabled(rig.stageClearScreen), "screen a frame after 3.5 s");
        Expect.Equal(1, GameState.stage, "stage while the cleared stage lasts");
        Expect.Equal(20, GameState.killsToClear, "target while the cleared stage lasts");
        GameState.stageKills = 22;
        gameState.UpdateKills();
        Expect.Equal("KILLS 22 / 20", RuleProbes.Text(rig.killsText), "a kill after the save");
        Expect.True(RuleProbes.Text(rig.messageText) != "STAGE CLEARED", "no second clear");
        Expect.Equal(2, PlayerPrefs.GetInt(PreferenceKeys.Stage), "saved stage");
        Expect.Equal(22, PlayerPrefs.GetInt(PreferenceKeys.KillsTarget), "saved target");
        Expect.Equal(1, PlayerPrefs.GetInt(PreferenceKeys.Special1), "saved special 1");
        Expect.Equal(4, PlayerPrefs.GetInt(PreferenceKeys.Special2), "saved special 2");
        Expect.Equal(70, PlayerPrefs.GetInt(PreferenceKeys.Score), "saved score");
        Expect.Equal(20, PlayerPrefs.GetInt(PreferenceKeys.Ammo), "saved ammo");
        Expect.Equal(LevelNames.StartUp, Application.loadedLevelName, "still this level");
        while (Time.time < cleared + 6.0f - kFrame)
            yield return null;
        Expect.Equal(2, PlayerPrefs.GetInt(PreferenceKeys.Stage), "saved stage a frame before the load");
        Expect.Equal(22, PlayerPrefs.GetInt(PreferenceKeys.KillsTarget), "saved target a frame before the load");
        GameRuleRunner.AwaitLevel(LevelNames.NextStage, cleared, 6.0f);
    }

    // The next stage's level starts from the saved values: stage 2, target
    // 22 and its first wave of 5, a full clip, the saved score and specials.
    [KeepsProgress]
    public static IEnumerator TheNextStageStartsFromTheSavedValues(GameRig rig)
    {
        rig.NewGameState();
        yield return null;
        float start = Time.time;
        Expect.Equal(2, GameState.stage, "stage");
        Expect.Equal(22, GameState.killsToClear, "target");
        Expect.Equal(70, GameState.score, "score");
        Expect.Equal(20, GameState.ammo, "ammo");
        Expect.Equal(1, GameState.specialAmmo1, "special 1");
        Expect.Equal(4, GameState.specialAmmo2, "special 2");
        Expect.Equal(0, GameState.stageKills, "stage kills");
        Expect.False(GameState.stageCleared, "stage cleared");
        Expect.Equal("STAGE 2", RuleProbes.Text(rig.stageText), "stage text");
        Expect.Equal("KILLS 0 / 22", RuleProbes.Text(rig.killsText), "kills text");
        Expect.Equal("SCORE 70", RuleProbes.Text(rig.scoreText), "score text");
        while (Time.time < start + 3.5f + kFrame)
            yield return null;
        Expect.Equal(5, GameRig.Count(GameTags.Enemy), "the first wave");
    }

    // A fatal hit: the game over's screen 2.5 s later, its level 2.5 s after
    // that; the health stays 0 and the bar empty.
    public static IEnumerator AFatalHitEndsTheGameAndLoadsTheGameOverLevel(GameRig rig)
    {
        rig.NewGameState();
        rig.NewVitals();
        yield return null;
        GameState.health = 20;
        rig.vitals.TakeDamage(30);
        rig.vitals.TakeDamage(30);
        float died = Time.time;
        Expect.Equal(0, GameState.health, "health");
        Expect.Equal(10, rig.BarEntry(), "bar");
        Expect.False(RuleProbes.Enabled(rig.playerControl), "control");
        while (Time.time < died + 2.5f - kFrame)
            yield return null;
        Expect.False(RuleProbes.Enabled(rig.gameOverScreen), "screen a frame before 2.5 s");
        while (Time.time < died + 2.5f + kFrame)
            yield return null;
        Expect.True(RuleProbes.Enabled(rig.gameOverScreen), "screen a frame after 2.5 s");
        Expect.Equal(0, GameState.health, "health later");
        GameRuleRunner.AwaitLevel(LevelNames.GameOver, died, 5.0f);
    }

    // A game over with the trigger held and a reload running when the
    // game-over level loads: the load ends the reload with its level, before
    // the reload could clear its flag.
    public static IEnumerator AGameOverComesInMidReloadWithTheTriggerHeld(GameRig rig)
    {
        rig.NewGameState();
        rig.NewVitals();
        rig.NewWeapon();
        yield return null;
        rig.vitals.TakeDamage(100);
        float died = Time.time;
        while (Time.time < died + 4.5f)
            yield return null;
        rig.weapon.StartCoroutine_Auto(rig.weapon.ReloadPrimary());
        GameState.firing = true;
        Expect.True(GameState.reloading, "reloading");
        GameRuleRunner.AwaitLevel(LevelNames.GameOver, died, 5.0f);
    }

    // The next level's start leaves no weapon state of the level before: the
    // reload's flag is clear (else the stick could never fire again), the
    // trigger released, and the weapon does not fire by itself.
    [KeepsProgress]
    public static IEnumerator TheNextLevelStartsWithTheWeaponAtRest(GameRig rig)
    {
        Expect.True(GameState.reloading, "the reload's flag outlived its level");
        Expect.True(GameState.firing, "and so did the held trigger");
        rig.NewGameState();
        rig.NewWeapon();
        yield return null;
        Expect.False(GameState.reloading, "reloading after the start");
        Expect.False(GameState.firing, "firing after the start");
        int ammo = GameState.ammo;
        for (int frame = 0; frame < 8; ++frame)
            yield return null;
        Expect.Equal(ammo, GameState.ammo, "no shot");
        Expect.Equal(0, GameRig.CountClones(rig.runner.bulletPrefab), "no bullet");
    }
}

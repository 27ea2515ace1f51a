using System.Collections;
using VeltoEngine;

// The stage cleared by the enemies' own deaths: the kill that meets the
// target (here 11) saves the next stage and target 13 and loads the next
// stage's level, whose first wave has 13 x 0.2 = 2.6, so 3, enemies; a kill
// after the player's death clears nothing. They run last, after the level
// sequences; 1/32 s a frame.
public static class KillSequenceRules
{
    private const float kFrame = 1.0f / 32.0f;

    public static IEnumerator KillsOfEnemiesClearTheStage(GameRig rig)
    {
        rig.NewGameState();
        rig.NewVitals();
        yield return null;
        GameState.killsToClear = 11;
        GameState.stageKills = 8;
        EnemyBrain[] enemies = new EnemyBrain[3];
        for (int i = 0; i < enemies.Length; ++i)
            enemies[i] = rig.NewEnemy(new Vector3(i - 1.0f, 0.0f, 3.0f));
        yield return null;
        int score = GameState.score;
        enemies[0].Perish();
        enemies[1].Perish();
        Expect.False(GameState.stageCleared, "not cleared at 10 kills");
        enemies[2].Perish();
        float cleared = Time.time;
        Expect.True(GameState.stageCleared, "cleared at 11 kills");
        Expect.Equal("KILLS 11 / 11", RuleProbes.Text(rig.killsText), "kills text");
        Expect.Equal(score + enemies[0].scoreValue + enemies[1].scoreValue + enemies[2].scoreValue, GameState.score,
            "score of the three");
        while (Time.time < cleared + 3.5f + kFrame)
            yield return null;
        Expect.Equal(2, PlayerPrefs.GetInt(PreferenceKeys.Stage), "saved stage");
        Expect.Equal(13, PlayerPrefs.GetInt(PreferenceKeys.KillsTarget), "saved target");
        GameRuleRunner.AwaitLevel(LevelNames.NextStage, cleared, 6.0f);
    }

    [KeepsProgress]
    public static IEnumerator TheNextStagesFirstWaveFollowsTheSavedTarget(GameRig rig)
    {
        rig.NewGameState();
        yield return null;
        float start = Time.time;
        Expect.Equal(2, GameState.stage, "stage");
        Expect.Equal(13, GameState.killsToClear, "target");
        while (Time.time < start + 3.5f + kFrame)
            yield return null;
        Expect.Equal(3, GameRig.Count(GameTags.Enemy), "the first wave");
    }

    // A kill that meets the target after the player's death (a shot or a
    // grenade still under way) neither counts nor scores, and the lost stage
    // is not cleared: no stage-clear sequence, no saved stage. The enemy
    // dies all the same.
    public static IEnumerator AKillAfterTheDeathClearsNothing(GameRig rig)
    {
        rig.NewGameState();
        rig.NewVitals();
        yield return null;
        GameState.killsToClear = 1;
        EnemyBrain enemy = rig.NewEnemy(new Vector3(0.0f, 0.0f, 3.0f));
        yield return null;
        GameState.health = 10;
        rig.vitals.TakeDamage(10);
        Expect.True(GameState.gameOver, "dead");
        float died = Time.time;
        int score = GameState.score;
        string kills = RuleProbes.Text(rig.killsText);
        enemy.Perish();
        Expect.True(enemy.dead, "the enemy dies");
        Expect.Equal(0, GameState.stageKills, "the kill does not count");
        Expect.Equal(kills, RuleProbes.Text(rig.killsText), "kills text");
        Expect.Equal(score, GameState.score, "nor score");
        Expect.Equal(score, PlayerPrefs.GetInt(PreferenceKeys.Score), "saved score");
        Expect.False(GameState.stageCleared, "not cleared");
        while (Time.time < died + 4.0f)
            yield return null;
        Expect.False(RuleProbes.Enabled(rig.stageClearScreen), "no stage-clear screen");
        Expect.Equal(1, PlayerPrefs.GetInt(PreferenceKeys.Stage), "saved stage");
        Expect.Equal(1, GameState.stage, "stage");
        GameRuleRunner.AwaitLevel(LevelNames.GameOver, died, 5.0f);
    }
}

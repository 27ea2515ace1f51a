using System;
using System.Collections;
using VeltoEngine;

// The rules of PlayerVitals and DeactivateOnStart. The runner steps 1/32 s a
// frame.
public static class VitalsRules
{
    private const float kFrame = 1.0f / 32.0f;

    // A game state (whose Start finds the health bar) and the vitals, started.
    private static IEnumerator Alive(GameRig rig)
    {
        rig.NewGameState();
        rig.NewVitals();
        yield return null;
    }

    private struct HitCase
    {
        public int health;
        public int damage;
        public int after;
        public bool dead;
        public int barEntry;
    }

    private static readonly HitCase[] s_HitCases =
    {
        new HitCase { health = 100, damage = 5, after = 95, dead = false, barEntry = 1 },
        new HitCase { health = 100, damage = 50, after = 50, dead = false, barEntry = 5 },
        new HitCase { health = 100, damage = 91, after = 9, dead = false, barEntry = 10 },
        new HitCase { health = 20, damage = 30, after = 0, dead = true, barEntry = 10 },
        new HitCase { health = 10, damage = 10, after = 0, dead = true, barEntry = 10 },
        new HitCase { health = 1, damage = 1000, after = 0, dead = true, barEntry = 10 },
    };

    // A hit lowers the health, plays the hurt clip, flashes the overlay and
    // shows the bar; a fatal one leaves 0 health, stops the control, plays a
    // death clip and sets the game over at once.
    public static IEnumerator AHitLowersTheHealthAndAFatalOneEndsTheGame(GameRig rig)
    {
        foreach (HitCase c in s_HitCases)
        {
            rig.Fresh();
            IEnumerator alive = Alive(rig);
            while (alive.MoveNext())
                yield return alive.Current;
            string row = c.damage + " at " + c.health + ": ";
            GameState.health = c.health;
            rig.vitals.TakeDamage(c.damage);
            Expect.Equal(c.after, GameState.health, row + "health");
            Expect.Equal(c.barEntry, rig.BarEntry(), row + "bar");
            Expect.Equal(c.dead, GameState.gameOver, row + "game over");
            Expect.Equal(!c.dead, RuleProbes.Enabled(rig.playerControl), row + "control");
            Expect.True(RuleProbes.Enabled(rig.hurtOverlay), row + "overlay");
            Animation model = rig.playerModel.animation;
            if (c.dead)
                Expect.True(model.IsPlaying(AnimationNames.PlayerDeath1) || model.IsPlaying(AnimationNames.PlayerDeath2),
                    row + "a death clip plays");
            else
                Expect.True(model.IsPlaying(AnimationNames.PlayerHurt), row + "the hurt clip plays");
        }
    }

    // The flinch plays once (0.6 s here) and the idle comes back after it; a
    // fatal hit's death is held, the idle does not come back.
    public static IEnumerator AfterAFlinchTheModelIdlesAgain(GameRig rig)
    {
        IEnumerator alive = Alive(rig);
        while (alive.MoveNext())
            yield return alive.Current;
        Animation model = rig.playerModel.animation;
        rig.vitals.TakeDamage(5);
        float hit = Time.time;
        while (Time.time < hit + 0.6f - kFrame)
            yield return null;
        Expect.True(model.IsPlaying(AnimationNames.PlayerHurt), "the flinch a frame before its end");
        Expect.False(model.IsPlaying(AnimationNames.ModelIdle), "no idle a frame before");
        while (Time.time < hit + 0.6f + 2.0f * kFrame)
            yield return null;
        Expect.False(model.IsPlaying(AnimationNames.PlayerHurt), "the flinch over");
        Expect.True(model.IsPlaying(AnimationNames.ModelIdle), "the idle again");

        GameState.health = 10;
        rig.vitals.TakeDamage(10);
        float died = Time.time;
        while (Time.time < died + 1.0f)
            yield return null;
        Expect.True(model.IsPlaying(AnimationNames.PlayerDeath1) || model.IsPlaying(AnimationNames.PlayerDeath2),
            "the death held");
        Expect.False(model.IsPlaying(AnimationNames.ModelIdle), "no idle after the death");
    }

    private struct EndCase
    {
        public string what;
        public bool over;
        public bool cleared;
    }

    private static readonly EndCase[] s_EndCases =
    {
        new EndCase { what = "the game over", over = true, cleared = false },
        new EndCase { what = "the stage cleared", over = false, cleared = true },
    };

    // Once the game is over, or the stage is cleared (won: its sequence goes
    // on to the next stage), hits change nothing: health, overlay and control
    // stay as they are, and a fatal blow starts no game over.
    public static IEnumerator HitsAfterTheGameIsOverOrTheStageIsClearedChangeNothing(GameRig rig)
    {
        foreach (EndCase c in s_EndCases)
        {
            rig.Fresh();
            IEnumerator alive = Alive(rig);
            while (alive.MoveNext())
                yield return alive.Current;
            string row = c.what + ": ";
            GameState.gameOver = c.over;
            GameState.stageCleared = c.cleared;
            GameState.health = 40;
            rig.vitals.TakeDamage(10);
            rig.vitals.TakeDamage(100);
            Expect.Equal(40, GameState.health, row + "health");
            Expect.Equal(c.over, GameState.gameOver, row + "game over");
            Expect.False(RuleProbes.Enabled(rig.hurtOverlay), row + "overlay");
            Expect.True(RuleProbes.Enabled(rig.playerControl), row + "control");
            Expect.False(rig.playerModel.animation.IsPlaying(AnimationNames.PlayerHurt), row + "hurt clip");
        }
    }

    // Two hits in one frame, the first fatal: the second is ignored, because
    // the game over's first step ran inside the first hit.
    public static IEnumerator OfTwoHitsInOneFrameAfterAFatalOneTheSecondIsIgnored(GameRig rig)
    {
        IEnumerator alive = Alive(rig);
        while (alive.MoveNext())
            yield return alive.Current;
        GameState.health = 20;
        rig.vitals.TakeDamage(30);
        Expect.True(GameState.gameOver, "game over after the first");
        // Whatever the second did would show in a health it could lower.
        GameState.health = 40;
        rig.vitals.TakeDamage(30);
        Expect.Equal(40, GameState.health, "the second hit");
        GameState.health = 0;
    }

    // An empty list of hurt sounds throws on every hit before the health
    // changes.
    public static IEnumerator WithoutHurtSoundsAHitThrowsBeforeTheHealthChanges(GameRig rig)
    {
        IEnumerator alive = Alive(rig);
        while (alive.MoveNext())
            yield return alive.Current;
        rig.vitals.hurtSounds = new AudioClip[0];
        PlayerVitals vitals = rig.vitals;
        Expect.Throws<IndexOutOfRangeException>(() => vitals.TakeDamage(10), "hit");
        Expect.Equal(100, GameState.health, "health");
        Expect.False(GameState.gameOver, "game over");
    }

    // The overlay flashes for 0.15 s.
    public static IEnumerator TheHurtOverlayShowsFor0_15s(GameRig rig)
    {
        IEnumerator alive = Alive(rig);
        while (alive.MoveNext())
            yield return alive.Current;
        rig.vitals.TakeDamage(5);
        float hit = Time.time;
        Expect.True(RuleProbes.Enabled(rig.hurtOverlay), "at the hit");
        while (Time.time < hit + 0.15f - kFrame)
            yield return null;
        Expect.True(RuleProbes.Enabled(rig.hurtOverlay), "a frame before 0.15 s");
        while (Time.time < hit + 0.15f + kFrame)
            yield return null;
        Expect.False(RuleProbes.Enabled(rig.hurtOverlay), "a frame after 0.15 s");
    }

    // The target's object is switched off when the scene starts.
    public static IEnumerator DeactivateOnStartSwitchesTheTargetOff(GameRig rig)
    {
        GameObject target = new GameObject("Layout Marker");
        GameObject holder = new GameObject("Layout Switch");
        DeactivateOnStart switcher = (DeactivateOnStart)holder.AddComponent(typeof(DeactivateOnStart));
        switcher.target = target.transform;
        Expect.True(target.active, "before the start");
        yield return null;
        Expect.False(target.active, "after the start");
        Expect.True(holder.active, "the switch itself stays");
        DestroyNow(target);
        DestroyNow(holder);
    }

    private static void DestroyNow(GameObject gameObject)
    {
        VeltoEngine.Object.DestroyImmediate(gameObject);
    }
}

using System.Collections;
using VeltoEngine;
using Object = VeltoEngine.Object;

// The rules of EnemyBrain: its strength by stage, its reach and strikes, the
// hits it takes, its death (kill, score, long shot, body) and its pickup
// drop, its stun and its taunts. The runner steps 1/32 s a frame; the
// player stands at the origin.
public static class EnemyRules
{
    private const float kFrame = 1.0f / 32.0f;

    // A game state and the player's vitals (which the enemy finds at its
    // set-up), started, and an enemy at the place, set up.
    private static IEnumerator Fight(GameRig rig, Vector3 place)
    {
        rig.NewGameState();
        rig.NewVitals();
        yield return null;
        rig.NewEnemy(place);
        yield return null;
    }

    private static EnemyBrain TheEnemy()
    {
        GameObject enemy = GameObject.FindWithTag(GameTags.Enemy);
        if (enemy == null)
            enemy = GameObject.FindWithTag(GameTags.DeadEnemy);
        return enemy == null ? null : (EnemyBrain)enemy.GetComponent(typeof(EnemyBrain));
    }

    private struct StrengthCase
    {
        public int stage;
        public int strength;
        public int health;
        public int attackDamage;
        public int scoreValue;
    }

    private static readonly StrengthCase[] s_StrengthCases =
    {
        new StrengthCase { stage = 10, strength = 3, health = 31, attackDamage = 16, scoreValue = 40 },
        new StrengthCase { stage = 25, strength = 0, health = 2, attackDamage = 2, scoreValue = 25 },
        new StrengthCase { stage = 1, strength = 5, health = 50, attackDamage = 25, scoreValue = 51 },
        new StrengthCase { stage = 9, strength = 0, health = 0, attackDamage = 0, scoreValue = 9 },
        new StrengthCase { stage = 20, strength = 2, health = 22, attackDamage = 12, scoreValue = 40 },
    };

    // The set-up draws a strength class 0..5 and a gait; health, strike
    // damage and score grow with both, a point per full ten stages; the gait
    // fixes the speed (7 + 5 x gait).
    public static IEnumerator StrengthAndGaitFollowTheStage(GameRig rig)
    {
        IEnumerator fight = Fight(rig, new Vector3(0.0f, 0.0f, 20.0f));
        while (fight.MoveNext())
            yield return fight.Current;
        EnemyBrain enemy = TheEnemy();
        foreach (StrengthCase c in s_StrengthCases)
        {
            string row = "stage " + c.stage + ", class " + c.strength + ": ";
            GameState.stage = c.stage;
            // The class is drawn: set up again until the row's class comes.
            for (int tries = 0; tries < 500 && (tries == 0 || enemy.strengthLevel != c.strength); ++tries)
                enemy.Start();
            Expect.Equal(c.strength, enemy.strengthLevel, row + "class drawn");
            Expect.Equal(c.health, enemy.health, row + "health");
            Expect.Equal(c.attackDamage, enemy.attackDamage, row + "strike damage");
            Expect.Equal(c.scoreValue, enemy.scoreValue, row + "score value");
            Expect.Equal(7 + 5 * enemy.runIndex, enemy.baseSpeed, row + "base speed");
            Expect.Same((float)enemy.baseSpeed, enemy.speed, row + "speed");
            Expect.True(enemy.runIndex == 0 || enemy.runIndex == 1, row + "gait of the two");
        }
    }

    private struct ReachCase
    {
        public Vector3 place;
        public bool strikes;
    }

    private static readonly ReachCase[] s_ReachCases =
    {
        new ReachCase { place = new Vector3(1.0f, 0.5f, 0.5f), strikes = true },
        new ReachCase { place = new Vector3(0.0f, 1.0f, 0.5f), strikes = true },
        new ReachCase { place = new Vector3(1.0001f, 0.5f, 0.5f), strikes = false },
        new ReachCase { place = new Vector3(0.0f, 0.0f, 1.3f), strikes = false },
    };

    // The enemy stands still through its intro; in the frame the intro ends
    // it strikes when its squared distance to the player is 1.5 or less (the
    // first strike needs no wait), else it turns to the player and walks.
    // (1, 0.5, 0.5) is exactly 1.5 away, squared.
    public static IEnumerator TheFirstFrameAfterTheIntroStrikesWithinReachOrChases(GameRig rig)
    {
        foreach (ReachCase c in s_ReachCases)
        {
            rig.Fresh();
            IEnumerator fight = Fight(rig, c.place);
            while (fight.MoveNext())
                yield return fight.Current;
            string row = "at " + c.place.x + ", " + c.place.y + ", " + c.place.z + ": ";
            EnemyBrain enemy = TheEnemy();
            enemy.attackDamage = 7;
            int frames = 0;
            while (enemy.inIntro && frames < 32)
            {
                Expect.Equal(100, GameState.health, row + "health during the intro");
                Expect.Same(c.place, enemy.transform.position, row + "place during the intro");
                yield return null;
                ++frames;
            }
            Expect.False(enemy.inIntro, row + "the intro ends");
            Expect.Equal(c.strikes ? 93 : 100, GameState.health, row + "health in the frame the intro ended");
            Expect.Equal(c.strikes ? 0.0f : 1.2f, enemy.attackTimer, row + "strike timer");
            if (c.strikes)
            {
                Expect.Same(c.place, enemy.transform.position, row + "stands");
                Expect.True(enemy.model.animation.IsPlaying("strike1") || enemy.model.animation.IsPlaying("strike2"),
                    row + "a strike clip plays");
            }
            else
            {
                Vector3 toPlayer = -enemy.transform.position;
                Expect.True(Vector3.Dot(enemy.transform.forward, toPlayer) > 0.99f * toPlayer.magnitude,
                    row + "faces the player");
                Expect.True(enemy.moveDirection.sqrMagnitude > 0.0f, row + "walks");
                Expect.True(enemy.model.animation.IsPlaying(enemy.runAnimations[enemy.runIndex].name),
                    row + "its gait plays");
            }
        }
    }

    // Within reach the strike timer only runs while the player is in reach:
    // the second strike comes once 1.2 s of frames have added up (39 frames
    // of 1/32 s after the first, the 40th strikes). The enemy stands level
    // with the player: a look up or down would swing its controller's
    // raised centre, and so its place.
    public static IEnumerator StrikesFollowAtTheInterval(GameRig rig)
    {
        IEnumerator fight = Fight(rig, new Vector3(0.0f, 0.0f, 1.2f));
        while (fight.MoveNext())
            yield return fight.Current;
        EnemyBrain enemy = TheEnemy();
        enemy.attackDamage = 3;
        while (enemy.inIntro)
            yield return null;
        Expect.Equal(97, GameState.health, "first strike");
        int frames = 0;
        while (GameState.health == 97 && frames < 100)
        {
            yield return null;
            ++frames;
        }
        Expect.True(frames >= 39 && frames <= 41, "frames to the second strike: " + frames);
        Expect.Equal(94, GameState.health, "second strike");
    }

    private struct HitCase
    {
        public bool heavy;
        public int weaponIndex;
        public bool dead;
        public int after;
    }

    private static readonly HitCase[] s_HitCases =
    {
        new HitCase { heavy = false, weaponIndex = 0, dead = false, after = 90 },
        new HitCase { heavy = false, weaponIndex = 1, dead = false, after = 70 },
        new HitCase { heavy = true, weaponIndex = 1, dead = false, after = 80 },
        new HitCase { heavy = false, weaponIndex = 0, dead = true, after = 100 },
        new HitCase { heavy = true, weaponIndex = 0, dead = true, after = 100 },
    };

    // A bullet takes the hit damage + 20 per weapon index, a heavy hit the
    // heavy damage; both play a hit clip and leave the hit prefab's clone (a
    // bullet also the hit effect's); a dead enemy takes nothing.
    public static IEnumerator HitsTakeTheirDamage(GameRig rig)
    {
        foreach (HitCase c in s_HitCases)
        {
            rig.Fresh();
            IEnumerator fight = Fight(rig, new Vector3(0.0f, 0.0f, 20.0f));
            while (fight.MoveNext())
                yield return fight.Current;
            string row = (c.heavy ? "heavy" : "bullet") + " hit, weapon " + c.weaponIndex + (c.dead ? ", dead" : "") + ": ";
            EnemyBrain enemy = TheEnemy();
            enemy.health = 100;
            enemy.dead = c.dead;
            GameState.weaponIndex = c.weaponIndex;
            GameObject hitEffect = GameObject.Find(ObjectNames.HitEffect);
            int effects = GameRig.CountClones(hitEffect);
            if (c.heavy)
                enemy.TakeHeavyHit();
            else
                enemy.TakeBulletHit();
            Expect.Equal(c.after, enemy.health, row + "health");
            Animation clips = enemy.model.animation;
            bool hitPlays = clips.IsPlaying("hit1") || clips.IsPlaying("hit2");
            Expect.Equal(!c.dead, hitPlays, row + "a hit clip plays");
            Expect.Equal(c.dead ? 0 : 1, GameObject.FindGameObjectsWithTag(GameTags.Bullet).Length,
                row + "hit prefab clones");
            Expect.Equal(!c.dead && !c.heavy ? 1 : 0, GameRig.CountClones(hitEffect) - effects,
                row + "hit effect clones");
        }
    }

    private struct DeathCase
    {
        public Vector3 place;
        public int bonus;
        public bool longShot;
    }

    // Squared distances 30 (no bonus), 40 (200 more), 1e12 (the bonus capped
    // at a million: five times it overflows the score's integer).
    private static readonly DeathCase[] s_DeathCases =
    {
        new DeathCase { place = new Vector3(1.0f, 2.0f, 5.0f), bonus = 0, longShot = false },
        new DeathCase { place = new Vector3(0.0f, 2.0f, 6.0f), bonus = 200, longShot = true },
        new DeathCase { place = new Vector3(0.0f, 0.0f, 1000000.0f), bonus = 1000000, longShot = true },
    };

    // The death counts one kill and the score value (plus the long-shot
    // bonus beyond squared distance 30, with its message), retags the body,
    // plays a death clip, shrinks the controller into a trigger, switches the
    // capsule off and removes the body 3 s later; a second death, or a hit on
    // the dead, changes nothing.
    public static IEnumerator ADeathCountsOnceAndTheBodyGoes(GameRig rig)
    {
        foreach (DeathCase c in s_DeathCases)
        {
            rig.Fresh();
            IEnumerator fight = Fight(rig, c.place);
            while (fight.MoveNext())
                yield return fight.Current;
            EnemyBrain enemy = TheEnemy();
            enemy.transform.position = c.place;
            string row = "squared distance " + c.place.sqrMagnitude + ": ";
            int score = GameState.score;
            enemy.scoreValue = 12;
            GameState.stageKills = 3;
            enemy.Perish();
            float died = Time.time;
            Expect.True(enemy.dead, row + "dead");
            Expect.Equal(4, GameState.stageKills, row + "kills");
            Expect.Equal(score + 12 + c.bonus, GameState.score, row + "score");
            Expect.Equal(c.longShot ? HudTexts.LongShotMessage : "", RuleProbes.Text(rig.messageText), row + "message");
            Expect.Equal(GameTags.DeadEnemy, enemy.gameObject.tag, row + "tag");
            Animation clips = enemy.model.animation;
            Expect.True(clips.IsPlaying("death1") || clips.IsPlaying("death2"), row + "a death clip plays");
            Expect.Same(0.01f, enemy.controller.height, row + "controller height");
            Expect.Same(0.01f, enemy.controller.radius, row + "controller radius");
            Expect.Same(new Vector3(0.0f, 3.0f, 0.0f), enemy.controller.center, row + "controller centre");
            enemy.Perish();
            enemy.health = 50;
            enemy.TakeBulletHit();
            enemy.TakeHeavyHit();
            Expect.Equal(4, GameState.stageKills, row + "kills after a second death and hits");
            Expect.Equal(score + 12 + c.bonus, GameState.score, row + "score after a second death and hits");
            Expect.Equal(50, enemy.health, row + "health of the dead");
            GameObject body = enemy.gameObject;
            while (Time.time < died + 3.0f - kFrame)
                yield return null;
            Expect.True(body != null, row + "the body a frame before 3 s");
            while (Time.time < died + 3.0f + kFrame)
                yield return null;
            Expect.True(body == null, row + "the body gone a frame after 3 s");
        }
    }

    private struct DropCase
    {
        public int stage;
        public int health;
        public int special1;
        public int special2;
        public bool healthDrops;
        public bool special1Drops;
        public bool special2Drops;
    }

    // Each kind drops only under its condition (no second draw); from stage
    // 81 on nothing drops. Many rolls per row: a kind that may drop does
    // within them (about one roll in eight), one that may not never does.
    private static readonly DropCase[] s_DropCases =
    {
        new DropCase { stage = 1, health = 71, special1 = 5, special2 = 5 },
        new DropCase { stage = 1, health = 70, special1 = 5, special2 = 5, healthDrops = true },
        new DropCase { stage = 1, health = 100, special1 = 4, special2 = 5, special1Drops = true },
        new DropCase { stage = 1, health = 100, special1 = 5, special2 = 0, special2Drops = true },
        new DropCase { stage = 40, health = 10, special1 = 0, special2 = 0, healthDrops = true, special1Drops = true,
            special2Drops = true },
        new DropCase { stage = 81, health = 10, special1 = 0, special2 = 0 },
    };

    private const int kDropRolls = 300;

    public static IEnumerator PickupsDropByKindAndStage(GameRig rig)
    {
        IEnumerator fight = Fight(rig, new Vector3(2.0f, 0.0f, 20.0f));
        while (fight.MoveNext())
            yield return fight.Current;
        EnemyBrain enemy = TheEnemy();
        GameRuleRunner runner = rig.runner;
        foreach (DropCase c in s_DropCases)
        {
            string row = "stage " + c.stage + ", health " + c.health + ", specials " + c.special1 + " and " + c.special2 +
                ": ";
            GameState.stage = c.stage;
            GameState.health = c.health;
            GameState.specialAmmo1 = c.special1;
            GameState.specialAmmo2 = c.special2;
            for (int i = 0; i < kDropRolls; ++i)
                enemy.DropPickup();
            int healths = GameRig.CountClones(runner.healthPickupPrefab);
            int specials1 = GameRig.CountClones(runner.special1PickupPrefab);
            int specials2 = GameRig.CountClones(runner.special2PickupPrefab);
            Expect.Equal(c.healthDrops, healths > 0, row + "health pickups: " + healths);
            Expect.Equal(c.special1Drops, specials1 > 0, row + "special 1 pickups: " + specials1);
            Expect.Equal(c.special2Drops, specials2 > 0, row + "special 2 pickups: " + specials2);
            int dropped = healths + specials1 + specials2;
            Expect.True(dropped <= kDropRolls * 40 / 99 * 2, row + "no more than the rolls allow: " + dropped);
            foreach (GameObject pickup in GameObject.FindGameObjectsWithTag(GameTags.Bullet))
            {
                Expect.Same(enemy.transform.position + new Vector3(0.0f, 1.0f, 0.0f), pickup.transform.position,
                    row + "dropped a unit above the enemy");
                Object.DestroyImmediate(pickup);
            }
            yield return null;
        }
    }

    // A stun trigger stuns for 4 s (no move, no strike, no taunt at the game
    // over) and starts a taunt at once; a blast trigger is a heavy hit.
    public static IEnumerator StunAndBlastTriggers(GameRig rig)
    {
        IEnumerator fight = Fight(rig, new Vector3(0.0f, 0.0f, 20.0f));
        while (fight.MoveNext())
            yield return fight.Current;
        EnemyBrain enemy = TheEnemy();
        while (enemy.inIntro)
            yield return null;
        enemy.health = 100;
        GameObject volume = new GameObject("Volume");
        volume.tag = GameTags.Blast;
        Collider box = (Collider)volume.AddComponent(typeof(BoxCollider));
        enemy.OnTriggerEnter(box);
        Expect.Equal(80, enemy.health, "a blast is a heavy hit");
        Expect.False(enemy.stunned, "a blast does not stun");
        while (enemy.model.animation.IsPlaying("hit1") || enemy.model.animation.IsPlaying("hit2"))
            yield return null;
        volume.tag = GameTags.Stun;
        enemy.OnTriggerEnter(box);
        float stunned = Time.time;
        Expect.True(enemy.stunned, "stunned");
        Expect.Equal(80, enemy.health, "a stun takes no health");
        Animation clips = enemy.model.animation;
        Expect.True(clips.IsPlaying("taunt1") || clips.IsPlaying("taunt2") || clips.IsPlaying("taunt3"), "taunts");
        Vector3 place = enemy.transform.position;
        yield return null;
        GameState.gameOver = true;
        clips.Stop();
        while (Time.time < stunned + 4.0f - kFrame)
        {
            yield return null;
            Expect.Same(place, enemy.transform.position, "stands while stunned");
            Expect.False(clips.IsPlaying("taunt1") || clips.IsPlaying("taunt2") || clips.IsPlaying("taunt3"),
                "no taunt at the game over while stunned");
        }
        while (Time.time < stunned + 4.0f + kFrame)
            yield return null;
        Expect.False(enemy.stunned, "the stun is over after 4 s");
        yield return null;
        Expect.True(clips.IsPlaying("taunt1") || clips.IsPlaying("taunt2") || clips.IsPlaying("taunt3"),
            "taunts at the game over once the stun is over");
        Expect.Same(place, enemy.transform.position, "taunts instead of walking");
        GameState.gameOver = false;
        Object.Destroy(volume);
    }

    private struct GrenadeCase
    {
        public bool impact;
        public int health;
        public int healthAfter;
        public bool killed;
    }

    // Each enemy starts with the row's health; the two inside the grenade's
    // box end with healthAfter, and are killed by the heavy hit or not.
    private static readonly GrenadeCase[] s_GrenadeCases =
    {
        new GrenadeCase { impact = false, health = 1000, healthAfter = 1000 },
        new GrenadeCase { impact = false, health = 1, healthAfter = 1 },
        new GrenadeCase { impact = true, health = 1000, healthAfter = 980 },
        new GrenadeCase { impact = true, health = 15, healthAfter = -5, killed = true },
    };

    // A grenade that goes off among enemies, with the blast it leaves: the
    // two enemies inside its box (a unit either side of it) are stunned by a
    // stun grenade, and take one heavy hit from an impact grenade; the
    // blast's damage message, which reaches them with up to 100 damage,
    // takes nothing by itself. An enemy outside the box (6 units off, beyond
    // the blast's radius too) feels neither and walks on.
    public static IEnumerator AGrenadeAmongEnemiesActsThroughItsTagsAlone(GameRig rig)
    {
        foreach (GrenadeCase c in s_GrenadeCases)
        {
            rig.Fresh();
            string row = (c.impact ? "impact" : "stun") + " grenade, health " + c.health + ": ";
            rig.NewGameState();
            rig.NewVitals();
            yield return null;
            Vector3 centre = new Vector3(0.0f, 1.0f, 20.0f);
            EnemyBrain[] inside = { rig.NewEnemy(centre + new Vector3(-1.0f, -1.0f, 0.0f)),
                rig.NewEnemy(centre + new Vector3(1.0f, -1.0f, 0.0f)) };
            EnemyBrain outside = rig.NewEnemy(centre + new Vector3(6.0f, -1.0f, 0.0f));
            yield return null;
            EnemyBrain[] all = { inside[0], inside[1], outside };
            foreach (EnemyBrain enemy in all)
                enemy.health = c.health;
            while (inside[0].inIntro || inside[1].inIntro || outside.inIntro)
                yield return null;

            GameObject grenade = (GameObject)Object.Instantiate(
                c.impact ? rig.runner.impactGrenadePrefab : rig.runner.fuseGrenadePrefab, centre, Quaternion.identity);
            grenade.rigidbody.useGravity = false;
            Grenade fuse = (Grenade)grenade.GetComponent(typeof(Grenade));
            fuse.fuseTimer = fuse.fuseTime;
            for (int frame = 0; frame < 6; ++frame)
                yield return null;
            Vector3[] places = { inside[0].transform.position, inside[1].transform.position,
                outside.transform.position };
            for (int frame = 0; frame < 8; ++frame)
                yield return null;

            Expect.Equal(1, GameRig.CountClones(rig.runner.blastPrefab), row + "the grenade went off");
            for (int i = 0; i < inside.Length; ++i)
            {
                string who = row + "enemy " + i + " inside: ";
                Expect.Equal(c.healthAfter, inside[i].health, who + "health");
                Expect.Equal(c.killed, inside[i].dead, who + "killed");
                Expect.Equal(!c.impact, inside[i].stunned, who + "stunned");
                if (!c.impact)
                    Expect.Same(places[i], inside[i].transform.position, who + "stands");
            }
            Expect.Equal(c.killed ? 2 : 0, GameState.stageKills, row + "kills");
            Expect.Equal(c.health, outside.health, row + "the enemy outside: health");
            Expect.False(outside.stunned || outside.dead, row + "the enemy outside: neither stunned nor dead");
            Expect.True((outside.transform.position - places[2]).sqrMagnitude > 0.01f,
                row + "the enemy outside walks on");
        }
    }
}

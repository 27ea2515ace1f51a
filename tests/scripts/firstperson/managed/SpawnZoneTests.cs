using VeltoEngine;

// The spawn zone: its size by stage, the bound on the enemies alive before it
// spawns (formed in double from the single 0.1), the cleared stage, the player's
// distance and tag, its chance by stage, and its rest after a spawn decision.
public static class SpawnZoneTests
{
    // A zone at the origin, the player 5 units away (inside the zone, away
    // from its centre), and the enemies alive.
    static SpawnZone Zone(int stage, int enemies, out Collider playerCollider)
    {
        FirstPersonTestHooks.ClearScene();
        GameState.stage = stage;
        GameState.stageCleared = false;
        GameObject player = FirstPersonTestHooks.Box("Player", new Vector3(5.0f, 0.0f, 0.0f), Vector3.one);
        player.tag = GameTags.Player;
        playerCollider = player.collider;
        for (int i = 0; i < enemies; ++i)
            new GameObject("Enemy " + i).tag = GameTags.Enemy;
        GameObject enemyPrefab = new GameObject("Spawned");
        enemyPrefab.active = false;

        GameObject zoneObject = new GameObject("Zone");
        SpawnZone zone = (SpawnZone)zoneObject.AddComponent(typeof(SpawnZone));
        zone.enemyPrefabs = new GameObject[] { enemyPrefab };
        FirstPersonTestHooks.Frames(1);
        return zone;
    }

    // Contacts until a roll succeeds (the zone starts resting) or the tries
    // run out; at 29 percent or more, 100 failures in a row do not happen.
    static bool Decides(SpawnZone zone, Collider other)
    {
        for (int i = 0; i < 100 && !zone.resting; ++i)
            zone.SendMessage("OnTriggerStay", other, SendMessageOptions.DontRequireReceiver);
        return zone.resting;
    }

    struct CountCase
    {
        public int stage;
        public int enemies;
        public bool spawns;
    }

    public static void TheEnemyBoundGrowsWithTheStage()
    {
        CountCase[] cases =
        {
            new CountCase { stage = 1, enemies = 5, spawns = true },
            new CountCase { stage = 1, enemies = 6, spawns = false },
            new CountCase { stage = 10, enemies = 6, spawns = true },    // 6 < 6.0000000149
            new CountCase { stage = 10, enemies = 7, spawns = false },
            new CountCase { stage = 30, enemies = 8, spawns = true },    // 8 < 8.0000000447
            new CountCase { stage = 30, enemies = 9, spawns = false },
            // Above 30 the first contact's bound uses the stage, later ones
            // the capped stage the first roll leaves.
            new CountCase { stage = 45, enemies = 8, spawns = true },
            new CountCase { stage = 45, enemies = 10, spawns = false },
        };
        foreach (CountCase c in cases)
        {
            Collider player;
            SpawnZone zone = Zone(c.stage, c.enemies, out player);
            string name = "stage " + c.stage + " with " + c.enemies + " enemies";
            Expect.Equal(c.spawns, Decides(zone, player), name + ": decides to spawn");
            Expect.Equal(c.spawns ? Mathf.Min(c.stage, 30) : c.stage, zone.stageLevel, name + ": the stage kept");
        }
        GameState.stage = 1;
    }

    public static void TheZoneGrowsWithTheStage()
    {
        int[] stages = { 1, 10, 30 };
        foreach (int stage in stages)
        {
            Collider player;
            SpawnZone zone = Zone(stage, 0, out player);
            float size = 1.5f + 0.02f * stage;
            Expect.Near(new Vector3(size, 1.0f, size), zone.transform.localScale, 1e-5f, "stage " + stage + ": scale");
            Expect.True(zone.player == player.gameObject, "stage " + stage + ": the player found by tag");
        }
        GameState.stage = 1;
    }

    struct GateCase
    {
        public string name;
        public bool cleared;
        public Vector3 playerAt;
        public bool playerTag;
        public bool spawns;
    }

    public static void OnlyThePlayerAwayFromTheCentreInAPlayingStage()
    {
        GateCase[] cases =
        {
            new GateCase { name = "playing", cleared = false, playerAt = new Vector3(5, 0, 0), playerTag = true, spawns = true },
            new GateCase { name = "stage cleared", cleared = true, playerAt = new Vector3(5, 0, 0), playerTag = true, spawns = false },
            new GateCase { name = "at the centre", cleared = false, playerAt = new Vector3(3, 0, 1), playerTag = true, spawns = false },
            new GateCase { name = "just outside sqrt 10", cleared = false, playerAt = new Vector3(3, 0, 1.01f), playerTag = true, spawns = true },
            new GateCase { name = "another collider", cleared = false, playerAt = new Vector3(5, 0, 0), playerTag = false, spawns = false },
        };
        foreach (GateCase c in cases)
        {
            Collider player;
            SpawnZone zone = Zone(1, 0, out player);
            player.transform.position = c.playerAt;
            GameState.stageCleared = c.cleared;
            Collider other = player;
            if (!c.playerTag)
                other = FirstPersonTestHooks.Box("Crate", c.playerAt, Vector3.one).collider;
            Expect.Equal(c.spawns, Decides(zone, other), c.name);
        }
        GameState.stageCleared = false;
    }

    struct ChanceCase
    {
        public int stage;
        public float percent;
    }

    const int kChanceContacts = 4000;

    // A contact that passes the gates decides to spawn when its roll (a whole
    // number 0 to 99, from a float drawn in [0, 100]) is above 70 - stage: a
    // chance of 29 + the stage percent, the stage capped at 30. Many contacts
    // per row, the zone made ready again after each decision; the measured
    // share lies within 3 points of the chance (about 3.5 standard deviations
    // at these counts).
    public static void TheChanceGrowsWithTheStageUpTo30()
    {
        ChanceCase[] cases =
        {
            new ChanceCase { stage = 1, percent = 30.0f },
            new ChanceCase { stage = 10, percent = 39.0f },
            new ChanceCase { stage = 30, percent = 59.0f },
            new ChanceCase { stage = 45, percent = 59.0f },
        };
        foreach (ChanceCase c in cases)
        {
            Collider player;
            SpawnZone zone = Zone(c.stage, 0, out player);
            int decided = 0;
            for (int i = 0; i < kChanceContacts; ++i)
            {
                zone.resting = false;
                zone.SendMessage("OnTriggerStay", player, SendMessageOptions.DontRequireReceiver);
                if (zone.resting)
                    ++decided;
            }
            // The decisions' delayed spawns end with the zone.
            Object.DestroyImmediate(zone.gameObject);
            float percent = 100.0f * decided / kChanceContacts;
            Expect.True(Mathf.Abs(percent - c.percent) <= 3.0f,
                "stage " + c.stage + ": " + percent + " percent of the contacts decided, expected " + c.percent);
        }
        GameState.stage = 1;
    }

    // A decision rests the zone for restTime seconds of contact; then it tries again.
    public static void TheZoneRestsAfterADecision()
    {
        Collider player;
        SpawnZone zone = Zone(1, 0, out player);
        zone.restTime = 0.25f;
        Expect.True(Decides(zone, player), "decided");
        for (int i = 0; i < 8; ++i)
        {
            FirstPersonTestHooks.Frames(1);
            zone.SendMessage("OnTriggerStay", player, SendMessageOptions.DontRequireReceiver);
        }
        Expect.True(zone.resting, "resting for 8 contacts of 1/32 s");
        Expect.Near(0.25f, zone.restTimer, 1e-5f, "rest counted");
        FirstPersonTestHooks.Frames(1);
        zone.SendMessage("OnTriggerStay", player, SendMessageOptions.DontRequireReceiver);
        Expect.Near(0.0f, zone.restTimer, 1e-6f, "the rest is over");

        // The decision's enemy appears within 3 s, woken at once.
        FirstPersonTestHooks.Frames(100);
        GameObject spawned = GameObject.Find("Spawned(Clone)");
        Expect.True(spawned != null, "the enemy made");
    }
}

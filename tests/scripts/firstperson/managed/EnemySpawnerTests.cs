using VeltoEngine;
using VeltoScript.Lang;

// The spawner: routes gathered from route roots (and emptied at the first
// gathering of a new level), the 5 s timer, the walker cap, the spawn
// points, and the voice budget it drains.
public static class EnemySpawnerTests
{
    // A root with children A and B, and C under B; D is inactive.
    static GameObject RouteRoot(string name)
    {
        GameObject root = new GameObject(name);
        string[] children = { "A", "B" };
        foreach (string child in children)
            new GameObject(name + " " + child).transform.parent = root.transform;
        new GameObject(name + " C").transform.parent = GameObject.Find(name + " B").transform;
        GameObject hidden = new GameObject(name + " D");
        hidden.transform.parent = root.transform;
        hidden.active = false;
        return root;
    }

    static EnemySpawner Spawner(params GameObject[] roots)
    {
        GameObject owner = new GameObject("Spawner");
        EnemySpawner spawner = (EnemySpawner)owner.AddComponent(typeof(EnemySpawner));
        spawner.routeRoots = roots;
        GameObject walker = new GameObject("Walker");
        walker.tag = GameTags.Enemy;
        spawner.walkerPrefab = walker;
        for (int i = 1; i <= 4; ++i)
        {
            GameObject point = new GameObject("Point " + i);
            point.transform.position = new Vector3(i * 10.0f, 0.0f, 0.0f);
            point.transform.rotation = Quaternion.AngleAxis(30.0f, Vector3.up);
        }
        spawner.spawnPoint1 = GameObject.Find("Point 1").transform;
        spawner.spawnPoint2 = GameObject.Find("Point 2").transform;
        spawner.spawnPoint3 = GameObject.Find("Point 3").transform;
        spawner.spawnPoint4 = GameObject.Find("Point 4").transform;
        return spawner;
    }

    static string Names(ScriptArray route)
    {
        string names = "";
        foreach (Transform waypoint in route)
            names += (names.Length > 0 ? " " : "") + waypoint.name;
        return names;
    }

    static int Spawned()
    {
        return GameObject.FindGameObjectsWithTag(GameTags.Enemy).Length - 1;
    }

    public static void RoutesAreTheActiveDescendantsOfEachRoot()
    {
        FirstPersonTestHooks.ClearScene();
        FirstPersonTestHooks.ResetSpawnerStatics();
        EnemySpawner spawner = Spawner(RouteRoot("North"), RouteRoot("South"));
        FirstPersonTestHooks.Frames(1);
        Expect.Equal(2, EnemySpawner.routes.Count, "one route per root");
        Expect.Equal("North A North B North C", Names((ScriptArray)EnemySpawner.routes[0]), "the first route");
        Expect.Equal("South A South B South C", Names((ScriptArray)EnemySpawner.routes[1]), "the second route");
        Expect.True(spawner.lastRoute == EnemySpawner.routes[1], "the last route built");

        // A second spawner of the same level adds its routes.
        Spawner(RouteRoot("East"));
        FirstPersonTestHooks.Frames(1);
        Expect.Equal(3, EnemySpawner.routes.Count, "three routes in one level");
    }

    // After a level change the routes of the old level are gone: the first
    // spawner to gather in the new level empties the list.
    public static void ANewLevelGathersOnlyItsOwnRoutes()
    {
        FirstPersonTestHooks.ClearScene();
        FirstPersonTestHooks.ResetSpawnerStatics();
        Spawner(RouteRoot("Old"));
        FirstPersonTestHooks.Frames(1);
        Expect.Equal(1, EnemySpawner.routes.Count, "the old level's route");

        FirstPersonTestHooks.ClearScene();
        Spawner(RouteRoot("New"), RouteRoot("Newer"));
        FirstPersonTestHooks.Frames(1);
        Expect.Equal(2, EnemySpawner.routes.Count, "the new level's routes only");
        Expect.Equal("New A New B New C", Names((ScriptArray)EnemySpawner.routes[0]), "the new route");
    }

    struct TimerCase
    {
        public string name;
        public int live;
        public int maxWalkers;
        public int frames;
        public int spawned;
        public float timer;
    }

    // 5 s is 160 frames of 1/32 s.
    public static void AWalkerEveryFiveSecondsBelowTheCap()
    {
        TimerCase[] cases =
        {
            new TimerCase { name = "159 frames", live = 0, maxWalkers = 8, frames = 159, spawned = 0, timer = 159.0f / 32.0f },
            new TimerCase { name = "160 frames", live = 0, maxWalkers = 8, frames = 160, spawned = 1, timer = 0.0f },
            new TimerCase { name = "7 alive", live = 7, maxWalkers = 8, frames = 160, spawned = 1, timer = 0.0f },
            new TimerCase { name = "8 alive", live = 8, maxWalkers = 8, frames = 400, spawned = 0, timer = 0.0f },
            new TimerCase { name = "cap 3, 3 alive", live = 3, maxWalkers = 3, frames = 400, spawned = 0, timer = 0.0f },
            new TimerCase { name = "two intervals", live = 0, maxWalkers = 8, frames = 320, spawned = 2, timer = 0.0f },
        };
        foreach (TimerCase c in cases)
        {
            FirstPersonTestHooks.ClearScene();
            FirstPersonTestHooks.ResetSpawnerStatics();
            EnemySpawner spawner = Spawner();
            spawner.maxWalkers = c.maxWalkers;
            EnemySpawner.liveWalkers = c.live;
            FirstPersonTestHooks.Frames(c.frames);
            Expect.Equal(c.spawned, Spawned(), c.name + ": walkers made");
            Expect.Near(c.timer, spawner.spawnTimer, 1e-4f, c.name + ": the timer");
        }
    }

    // At the cap the timer stops, and resumes where it stopped.
    public static void TheTimerResumesWhereItStopped()
    {
        FirstPersonTestHooks.ClearScene();
        FirstPersonTestHooks.ResetSpawnerStatics();
        EnemySpawner spawner = Spawner();
        FirstPersonTestHooks.Frames(100);
        EnemySpawner.liveWalkers = 8;
        FirstPersonTestHooks.Frames(300);
        Expect.Near(100.0f / 32.0f, spawner.spawnTimer, 1e-4f, "stopped at the cap");
        EnemySpawner.liveWalkers = 7;
        FirstPersonTestHooks.Frames(59);
        Expect.Equal(0, Spawned(), "not yet");
        FirstPersonTestHooks.Frames(1);
        Expect.Equal(1, Spawned(), "after 5 s of counting");
    }

    public static void WalkersAppearAtTheSpawnPointsUnturned()
    {
        FirstPersonTestHooks.ClearScene();
        FirstPersonTestHooks.ResetSpawnerStatics();
        Spawner();
        FirstPersonTestHooks.Frames(160 * 12);
        bool[] used = new bool[5];
        foreach (GameObject walker in GameObject.FindGameObjectsWithTag(GameTags.Enemy))
        {
            if (walker.name != "Walker(Clone)")
                continue;
            Vector3 at = walker.transform.position;
            int point = (int)Mathf.Round(at.x / 10.0f);
            Expect.True(point >= 1 && point <= 4 && Mathf.Abs(at.x - point * 10.0f) < 1e-4f, "at a spawn point: " + at);
            used[point < 1 || point > 4 ? 0 : point] = true;
            Expect.Same(Quaternion.identity, walker.transform.rotation, "the identity rotation");
        }
        // These walkers have no script, so none counts itself: one every 5 s.
        Expect.Equal(12, Spawned(), "twelve walkers");
        Expect.True(used[1] || used[2] || used[3] || used[4], "spawn points used");
    }

    public static void EverySpawnerDrainsTheVoiceBudget()
    {
        int[] spawners = { 1, 2 };
        foreach (int count in spawners)
        {
            FirstPersonTestHooks.ClearScene();
            FirstPersonTestHooks.ResetSpawnerStatics();
            for (int i = 0; i < count; ++i)
                Spawner();
            EnemySpawner.voiceCooldown = 1.0f;
            FirstPersonTestHooks.Frames(8);
            Expect.Near(1.0f - count * 0.25f, EnemySpawner.voiceCooldown, 1e-5f, count + " spawners: drained");
            EnemySpawner.voiceCooldown = -0.5f;
            FirstPersonTestHooks.Frames(8);
            Expect.Near(-0.5f, EnemySpawner.voiceCooldown, 1e-6f, count + " spawners: not below 0");
        }
    }
}

using VeltoEngine;
using VeltoScript.Lang;

// The waypoint walker: its waypoint switch below 10 units (in its own space,
// before the frame's move), the loop over its route, its death, the live
// count kept when it dies or vanishes, and its voice budget.
public static class EnemyWalkerTests
{
    // One route of waypoints at the positions, shared as the spawners share them.
    static void Route(params Vector3[] points)
    {
        ScriptArray route = new ScriptArray();
        foreach (Vector3 point in points)
        {
            GameObject waypoint = new GameObject("Waypoint");
            waypoint.transform.position = point;
            route.Add(waypoint.transform);
        }
        EnemySpawner.routes.Add(route);
    }

    // A walker at the origin facing +z with a model, a body and one groan;
    // silent (a full voice budget) unless asked.
    static EnemyWalker Walker()
    {
        GameObject walker = new GameObject("Walker");
        Rigidbody body = (Rigidbody)walker.AddComponent("Rigidbody");
        body.useGravity = false;
        walker.AddComponent("CapsuleCollider");
        GameObject model = new GameObject("Model");
        model.transform.parent = walker.transform;
        FirstPersonTestHooks.AddAnimation(model, new[] { "walk" });
        EnemyWalker script = (EnemyWalker)walker.AddComponent(typeof(EnemyWalker));
        script.model = model;
        script.voiceClips = new AudioClip[] { FirstPersonTestHooks.MakeClip(0.5f) };
        return script;
    }

    static void Reset()
    {
        FirstPersonTestHooks.ClearScene();
        FirstPersonTestHooks.ResetSpawnerStatics();
        EnemySpawner.voiceCooldown = 100.0f;
    }

    struct SwitchCase
    {
        public float distance;
        public int startIndex;
        public int index;
    }

    public static void AWaypointCloserThanTenIsPassed()
    {
        SwitchCase[] cases =
        {
            new SwitchCase { distance = 9.9f, startIndex = 0, index = 1 },
            new SwitchCase { distance = 10.0f, startIndex = 0, index = 0 },
            new SwitchCase { distance = 10.5f, startIndex = 0, index = 0 },
            new SwitchCase { distance = 3.0f, startIndex = 0, index = 1 },
            // After the last waypoint the route starts again.
            new SwitchCase { distance = 9.9f, startIndex = 1, index = 0 },
            new SwitchCase { distance = 10.0f, startIndex = 1, index = 1 },
        };
        foreach (SwitchCase c in cases)
        {
            Reset();
            Vector3 near = new Vector3(0.0f, 0.0f, c.distance);
            if (c.startIndex == 0)
                Route(near, new Vector3(0.0f, 0.0f, 50.0f));
            else
                Route(new Vector3(0.0f, 0.0f, 50.0f), near);
            EnemyWalker walker = Walker();
            walker.waypointIndex = c.startIndex;
            FirstPersonTestHooks.Frames(1);
            string name = "waypoint " + c.startIndex + " at " + c.distance;
            Expect.Equal(c.index, walker.waypointIndex, name + ": the waypoint walked to");
            Expect.Equal(1, EnemySpawner.liveWalkers, name + ": counted");
            Expect.True(walker.moveSpeed >= 10.0f && walker.moveSpeed <= 19.0f && walker.moveSpeed == Mathf.Round(walker.moveSpeed),
                        name + ": a whole speed of 10 to 19");
            Expect.Near(new Vector3(0.0f, 0.0f, walker.moveSpeed * FirstPersonTestHooks.Step), walker.transform.position,
                        1e-4f, name + ": moved ahead");
        }
    }

    // The distance is taken in the walker's space: a scaled walker sees its
    // waypoints nearer.
    public static void TheDistanceIsMeasuredInTheWalkersSpace()
    {
        Reset();
        Route(new Vector3(0.0f, 0.0f, 15.0f), new Vector3(0.0f, 0.0f, 50.0f));
        EnemyWalker walker = Walker();
        walker.transform.localScale = new Vector3(2.0f, 2.0f, 2.0f);
        FirstPersonTestHooks.Frames(1);
        Expect.Equal(1, walker.waypointIndex, "15 world units are 7.5 of the walker's");
    }

    public static void AWalkerTurnsTowardItsWaypoint()
    {
        Reset();
        Route(new Vector3(100.0f, 0.0f, 0.0f));
        EnemyWalker walker = Walker();
        FirstPersonTestHooks.Frames(1);
        walker.moveSpeed = 0.0f;
        Quaternion before = walker.transform.rotation;
        FirstPersonTestHooks.Frames(1);
        Quaternion expected = Quaternion.Slerp(before, Quaternion.LookRotation(Vector3.right), FirstPersonTestHooks.Step * 5.0f);
        Expect.Near(expected, walker.transform.rotation, 1e-3f, "a fifth of a 32nd of the way per frame at turn speed 5");
    }

    public static void DeathDropsTheWalkerAndCountsItOnce()
    {
        Reset();
        Route(new Vector3(0.0f, 0.0f, 50.0f));
        EnemyWalker walker = Walker();
        GameObject walkerObject = walker.gameObject;
        FirstPersonTestHooks.Frames(1);
        Expect.Equal(1, EnemySpawner.liveWalkers, "alive");
        walkerObject.SendMessage(FirstPersonNames.DamageMessage, SendMessageOptions.DontRequireReceiver);
        Expect.True(walker.dead, "dead");
        Expect.Equal(0, EnemySpawner.liveWalkers, "no longer counted");
        Expect.True(FirstPersonTestHooks.UsesGravity(walker.rigidbody), "falls");
        Expect.Near(-10.0f, walker.rigidbody.velocity.y, 1e-3f, "dropped at 10");
        walkerObject.SendMessage(FirstPersonNames.DamageMessage, SendMessageOptions.DontRequireReceiver);
        Expect.Equal(0, EnemySpawner.liveWalkers, "a second damage message changes nothing");
        Vector3 at = walker.transform.position;
        FirstPersonTestHooks.Frames(10);
        Expect.True(walker.transform.position.z - at.z < 0.01f, "no more walking");
        FirstPersonTestHooks.Frames(52);
        Expect.True(walkerObject != null, "still there before 2 s");
        FirstPersonTestHooks.Frames(4);
        Expect.True(walkerObject == null, "removed after 2 s");
        Expect.Equal(0, EnemySpawner.liveWalkers, "its removal is not counted again");
    }

    // A walker removed alive (its level unloads) leaves the count.
    public static void AWalkerRemovedAliveLeavesTheCount()
    {
        Reset();
        Route(new Vector3(0.0f, 0.0f, 50.0f));
        Walker();
        Walker();
        FirstPersonTestHooks.Frames(1);
        Expect.Equal(2, EnemySpawner.liveWalkers, "two alive");
        FirstPersonTestHooks.ClearScene();
        Expect.Equal(0, EnemySpawner.liveWalkers, "none after the scene went");

        // One that never started was never counted.
        Walker();
        FirstPersonTestHooks.ClearScene();
        Expect.Equal(0, EnemySpawner.liveWalkers, "an unstarted walker");
    }

    struct VoiceCase
    {
        public string name;
        public float budget;
        public float rate;
        public int walkers;
        public float after;    // the budget after one frame
    }

    public static void TheVoiceBudget()
    {
        VoiceCase[] cases =
        {
            new VoiceCase { name = "a full budget", budget = 1.0f, rate = 1.0f, walkers = 3, after = 1.0f },
            new VoiceCase { name = "more than full", budget = 5.0f, rate = 1.0f, walkers = 3, after = 5.0f },
            new VoiceCase { name = "overdrawn: the first speaks", budget = -0.05f, rate = 1.0f, walkers = 1, after = 0.05f },
            new VoiceCase { name = "overdrawn, rate 2", budget = -0.05f, rate = 2.0f, walkers = 1, after = 0.0f },
            new VoiceCase { name = "overdrawn, rate 0 speaks never", budget = -0.05f, rate = 0.0f, walkers = 1, after = -0.05f },
            new VoiceCase { name = "deep overdraft: all speak", budget = -1.0f, rate = 1.0f, walkers = 3, after = -0.7f },
        };
        foreach (VoiceCase c in cases)
        {
            Reset();
            Route(new Vector3(0.0f, 0.0f, 50.0f));
            for (int i = 0; i < c.walkers; ++i)
                Walker().voiceRate = c.rate;
            EnemySpawner.voiceCooldown = c.budget;
            FirstPersonTestHooks.Frames(1);
            Expect.Near(c.after, EnemySpawner.voiceCooldown, 1e-5f, c.name + ": the budget");
            int sounds = 0;
            foreach (Object source in Object.FindObjectsOfType(typeof(AudioSource)))
                sounds += ((AudioSource)source).gameObject.name == "One shot audio" ? 1 : 0;
            int expected = c.rate > 0.0f ? (int)Mathf.Round((c.after - c.budget) * 10.0f * c.rate) : 0;
            Expect.Equal(expected, sounds, c.name + ": sounds");
        }
    }

    // Without a frame time there is no attempt (the stopped clock).
    public static void NoVoiceOnAStoppedClock()
    {
        Reset();
        Route(new Vector3(0.0f, 0.0f, 50.0f));
        Walker();
        EnemySpawner.voiceCooldown = -1.0f;
        FirstPersonTestHooks.SetTimeScale(0.0f);
        FirstPersonTestHooks.Frames(2);
        FirstPersonTestHooks.SetTimeScale(1.0f);
        Expect.Near(-1.0f, EnemySpawner.voiceCooldown, 1e-6f, "no sound on a stopped clock");
    }
}

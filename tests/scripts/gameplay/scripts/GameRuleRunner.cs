using System;
using System.Collections;
using System.Reflection;
using VeltoEngine;

// Runs the game's rule scenarios (the public static methods of the rule
// classes that take a GameRig and return an enumerator, in declaration
// order), one after another, a frame per yield, and quits when all have run:
//   "RULE <name>" as each starts, "RULE FAIL <name>: ..." per failed check
//   (Expect) when it ends, "GAME RULES DONE: <rules> rules, <failures>
//   failures" at the end.
// A rule that ends in a level load names the level it waits for
// (AwaitLevel): the level's own runner, which every level of the rules
// bundle holds, checks the load and goes on with the next rule; the counters
// are static, so they outlive the load.
public class GameRuleRunner : MonoBehaviour
{
    // The assets the rules hand to the scripts under test.
    public GameObject enemyPrefab;
    public GameObject bulletPrefab;
    public GameObject altBulletPrefab;
    public GameObject special1Prefab;
    public GameObject special2Prefab;
    public AudioClip shotSound;
    public AudioClip reloadSound;
    public AudioClip hurtSound;
    public AudioClip deathSound;
    public GameObject brainEnemyPrefab;
    public GameObject fuseGrenadePrefab;
    public GameObject impactGrenadePrefab;
    public GameObject blastPrefab;
    public GameObject healthPickupPrefab;
    public GameObject special1PickupPrefab;
    public GameObject special2PickupPrefab;
    public GameObject splatPrefab;

    private static readonly Type[] s_RuleClasses =
        {
            typeof(GameStateRules), typeof(WeaponRules), typeof(VitalsRules), typeof(EnemyRules), typeof(ProjectileRules),
            typeof(PickupRules), typeof(SequenceRules), typeof(KillSequenceRules)
        };
    private static int s_NextRule = 0;
    private static int s_RulesRun = 0;
    private static int s_Failures = 0;
    private static string s_AwaitedLevel = null;
    private static float s_AwaitedFrom = 0.0f;
    private static float s_AwaitedDelay = 0.0f;

    // The rule ends in a load of the level, due delay seconds after the game
    // time from.
    public static void AwaitLevel(string level, float from, float delay)
    {
        s_AwaitedLevel = level;
        s_AwaitedFrom = from;
        s_AwaitedDelay = delay;
    }

    public IEnumerator Start()
    {
        if (s_AwaitedLevel != null)
        {
            Expect.Equal(s_AwaitedLevel, Application.loadedLevelName, "the level loaded");
            // The load completes for the frame after the request.
            float delay = Time.time - s_AwaitedFrom;
            Expect.True(delay >= s_AwaitedDelay && delay <= s_AwaitedDelay + 3.0f / 32.0f,
                "seconds from the start of the sequence to the loaded level: expected " + s_AwaitedDelay +
                " and up to three frames more, got " + delay.ToString("R"));
            s_AwaitedLevel = null;
            ReportFailures();
        }
        MethodInfo[] rules = AllRules();
        while (s_NextRule < rules.Length)
        {
            MethodInfo rule = rules[s_NextRule++];
            ++s_RulesRun;
            Expect.BeginTest(rule.Name);
            Debug.Log("RULE " + rule.Name);
            GameRig rig = new GameRig(this, !rule.IsDefined(typeof(KeepsProgressAttribute), false));
            IEnumerator steps = null;
            try
            {
                steps = (IEnumerator)rule.Invoke(null, new object[] { rig });
            }
            catch (Exception e)
            {
                Expect.Fail("threw " + e);
            }
            while (steps != null)
            {
                object current = null;
                try
                {
                    if (steps.MoveNext())
                        current = steps.Current;
                    else
                        steps = null;
                }
                catch (Exception e)
                {
                    Expect.Fail("threw " + e);
                    steps = null;
                }
                if (steps != null)
                    yield return current;
            }
            if (s_AwaitedLevel == null)
            {
                rig.Dismantle();
                ReportFailures();
            }
            // Wait here for the load, which destroys this runner.
            while (s_AwaitedLevel != null)
                yield return null;
        }
        Debug.Log("GAME RULES DONE: " + s_RulesRun + " rules, " + s_Failures + " failures");
        Application.Quit();
    }

    // Logs the failed checks of the rule that ended.
    private static void ReportFailures()
    {
        foreach (string failure in Expect.EndTest())
        {
            ++s_Failures;
            Debug.Log("RULE FAIL " + failure);
        }
    }

    private static MethodInfo[] AllRules()
    {
        ArrayList all = new ArrayList();
        foreach (Type type in s_RuleClasses)
        {
            MethodInfo[] methods = type.GetMethods(BindingFlags.Public | BindingFlags.Static | BindingFlags.DeclaredOnly);
            Array.Sort(methods, (a, b) => a.MetadataToken.CompareTo(b.MetadataToken));
            foreach (MethodInfo method in methods)
            {
                ParameterInfo[] parameters = method.GetParameters();
                if (method.ReturnType == typeof(IEnumerator) && parameters.Length == 1 &&
                    parameters[0].ParameterType == typeof(GameRig))
                    all.Add(method);
            }
        }
        return (MethodInfo[])all.ToArray(typeof(MethodInfo));
    }
}

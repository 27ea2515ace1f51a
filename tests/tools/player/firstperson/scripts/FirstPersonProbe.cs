using VeltoEngine;

// Logs what the first-person level's tests read from the player's log: the
// player's shots left and reload state, the walkers alive, each walker's
// waypoints as it passes them and its death, and the shared routes, each on
// a change, with the game time and the frame; and through the level's first
// second, the player's height and its motor's horizontal speed ("walk
// height H speed S"), on a change.
public class FirstPersonProbe : MonoBehaviour
{
    public ShooterPlayer player;

    int m_Ammo = -1;
    int m_Reloading = -1;
    int m_LiveWalkers = -1;
    int m_Routes = -1;
    string m_Walk = "";
    EnemyWalker[] m_Walkers = new EnemyWalker[0];
    int[] m_Waypoints = new int[0];
    bool[] m_Dead = new bool[0];

    void LateUpdate()
    {
        if (player != null && player.ammo != m_Ammo)
        {
            m_Ammo = player.ammo;
            Report("ammo " + m_Ammo);
        }
        if (player != null && player.reloading != m_Reloading)
        {
            m_Reloading = player.reloading;
            Report("reloading " + m_Reloading);
        }
        if (EnemySpawner.liveWalkers != m_LiveWalkers)
        {
            m_LiveWalkers = EnemySpawner.liveWalkers;
            Report("walkers " + m_LiveWalkers);
        }
        if (EnemySpawner.routes.Count != m_Routes)
        {
            m_Routes = EnemySpawner.routes.Count;
            Report("routes " + m_Routes);
        }
        WatchWalkers();
        if (player != null && Time.frameCount <= 30)
            WatchWalk();
    }

    void WatchWalk()
    {
        MotorDriver motor = (MotorDriver)player.GetComponent(typeof(MotorDriver));
        Vector3 velocity = motor.movement.velocity;
        System.Globalization.CultureInfo invariant = System.Globalization.CultureInfo.InvariantCulture;
        string walk = "walk height " + player.transform.position.y.ToString("0.000", invariant) + " speed " +
                      new Vector2(velocity.x, velocity.z).magnitude.ToString("0.000", invariant);
        if (walk == m_Walk)
            return;
        m_Walk = walk;
        Report(walk);
    }

    void WatchWalkers()
    {
        Object[] found = FindObjectsOfType(typeof(EnemyWalker));
        EnemyWalker[] walkers = new EnemyWalker[found.Length];
        int[] waypoints = new int[found.Length];
        bool[] dead = new bool[found.Length];
        for (int i = 0; i < found.Length; ++i)
        {
            EnemyWalker walker = (EnemyWalker)found[i];
            walkers[i] = walker;
            int known = System.Array.IndexOf(m_Walkers, walker);
            waypoints[i] = known >= 0 ? m_Waypoints[known] : -1;
            dead[i] = known >= 0 && m_Dead[known];
            if (walker.route == null || walker.route.Length == 0)
                continue;
            if (walker.waypointIndex != waypoints[i])
            {
                waypoints[i] = walker.waypointIndex;
                Report("walker " + walker.GetInstanceID() + " heads for " + walker.route[waypoints[i]].name);
            }
            if (walker.dead && !dead[i])
            {
                dead[i] = true;
                Report("walker " + walker.GetInstanceID() + " died");
            }
        }
        m_Walkers = walkers;
        m_Waypoints = waypoints;
        m_Dead = dead;
    }

    void Report(string what)
    {
        Debug.Log("Probe: " + what + " at " + Time.time.ToString("0.000", System.Globalization.CultureInfo.InvariantCulture) +
                  " frame " + Time.frameCount);
    }
}

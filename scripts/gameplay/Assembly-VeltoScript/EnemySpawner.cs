using VeltoEngine;
using VeltoScript.Lang;

// Feeds the waypoint walkers: builds one route per route root (the root's
// active descendants, in hierarchy order) into the shared route list, and
// every 5 s, while fewer than maxWalkers walkers are alive, makes a walker
// at one of its four spawn points. Every spawner drains the walkers' shared
// voice budget.
//
// The shared routes hold the current level's routes only: the first spawner
// to gather in a level (none of the spawners that gathered before is still
// alive) empties the list first.
public class EnemySpawner : MonoBehaviour
{
    public static ScriptArray routes = new ScriptArray();
    public static int liveWalkers = 0;
    public static float voiceCooldown = 0.0f;

    // The spawners whose routes the shared list holds.
    static ScriptArray gatherers = new ScriptArray();

    public GameObject[] routeRoots;
    public ScriptArray lastRoute;
    public Transform spawnPoint1;
    public Transform spawnPoint2;
    public Transform spawnPoint3;
    public Transform spawnPoint4;
    public GameObject walkerPrefab;
    public float spawnTimer = 0.0f;
    public int maxWalkers = 8;

    const float kSpawnInterval = 5.0f;

    void Start()
    {
        GatherRoutes();
    }

    public void GatherRoutes()
    {
        if (!AnyGathererAlive())
        {
            routes.Clear();
            gatherers.Clear();
        }
        gatherers.Add(this);
        foreach (GameObject root in routeRoots)
        {
            ScriptArray route = new ScriptArray();
            Transform rootTransform = root.transform;
            foreach (Component waypoint in root.GetComponentsInChildren(typeof(Transform)))
            {
                if (waypoint != rootTransform)
                    route.Add(waypoint);
            }
            lastRoute = route;
            routes.Add(route);
        }
    }

    static bool AnyGathererAlive()
    {
        foreach (EnemySpawner spawner in gatherers)
        {
            if (spawner != null)
                return true;
        }
        return false;
    }

    void Update()
    {
        float frameTime = Time.deltaTime;
        if (voiceCooldown > 0.0f)
            voiceCooldown -= frameTime;
        if (liveWalkers < maxWalkers)
            spawnTimer += frameTime;
        if (liveWalkers < maxWalkers && spawnTimer >= kSpawnInterval)
        {
            Instantiate(walkerPrefab, PickSpawnPoint().position, Quaternion.identity);
            spawnTimer = 0.0f;
        }
    }

    Transform PickSpawnPoint()
    {
        switch (Random.Range(0, 4))
        {
            case 0: return spawnPoint1;
            case 1: return spawnPoint2;
            case 2: return spawnPoint3;
            default: return spawnPoint4;
        }
    }
}

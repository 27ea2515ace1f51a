using VeltoEngine;

// Clones the enemy prefab twice when its level starts and logs what it sees:
// the prefab itself inactive, the clones active and tagged, the tags found by
// name, the resources loaded by path. Then loads the next level, or quits.
public class PrefabSpawner : MonoBehaviour
{
    public GameObject enemy;
    public GameObject template;
    public string label = "";
    public string nextLevel = "";
    public int framesToStay = 5;
    private int m_Frames = 0;

    void Start()
    {
        Debug.Log("PrefabSpawner " + label + ": prefab " + enemy.name + " active " + enemy.active);
        GameObject left = (GameObject)Instantiate(enemy, new Vector3(-2f, 0f, 0f), Quaternion.identity);
        GameObject right = (GameObject)Instantiate(enemy, new Vector3(2f, 0f, 0f), Quaternion.identity);
        foreach (GameObject clone in new GameObject[] { left, right })
        {
            Debug.Log("PrefabSpawner " + label + ": clone " + clone.name + " active " + clone.active + " tag " +
                      clone.tag + " layer " + clone.layer + " at " + clone.transform.position.x);
        }
        GameObject copy = (GameObject)Instantiate(template, Vector3.zero, Quaternion.identity);
        Debug.Log("PrefabSpawner " + label + ": " + copy.name + " active " + copy.active + ", its template active " +
                  template.active);
        Debug.Log("PrefabSpawner " + label + ": " + GameObject.FindGameObjectsWithTag("Enemy").Length +
                  " objects tagged Enemy, the first " + GameObject.FindWithTag("Enemy").name +
                  ", CompareTag " + left.CompareTag("Enemy"));
        right.tag = "Stun";
        Debug.Log("PrefabSpawner " + label + ": " + GameObject.FindGameObjectsWithTag("Stun").Length +
                  " tagged Stun, " + GameObject.FindGameObjectsWithTag("Enemy").Length + " tagged Enemy");
        LogResource("explosion/smoke");
        LogResource("Explosion/SMOKE");
        LogResource("enemies/enemy");
        LogResource("sounds/beep");
        LogResource("no/such/thing");
        Object body = Resources.Load("enemies/enemy", typeof(Rigidbody));
        Debug.Log("PrefabSpawner " + label + ": enemies/enemy as a Rigidbody: " +
                  (body != null ? body.GetType().Name : "null"));
    }

    void LogResource(string path)
    {
        Object found = Resources.Load(path);
        Debug.Log("PrefabSpawner " + label + ": resource " + path + " is " +
                  (found != null ? found.GetType().Name + " " + found.name : "null"));
    }

    void Update()
    {
        if (++m_Frames != framesToStay)
            return;
        if (nextLevel != "")
            Application.LoadLevel(nextLevel);
        else
            Application.Quit();
    }
}

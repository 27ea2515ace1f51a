using VeltoEngine;

// On the enemy prefab: logs its awakening and its start, with what its
// fields name (an object of the prefab and a clip of the level).
public class EnemyProbe : MonoBehaviour
{
    public GameObject eye;
    public AnimationClip bob;

    void Awake()
    {
        Debug.Log("EnemyProbe: Awake " + name);
    }

    void Start()
    {
        Debug.Log("EnemyProbe: Start " + name + " eye " + (eye != null ? eye.name : "null") + " child of " +
                  (eye != null && eye.transform.parent != null ? eye.transform.parent.name : "nothing") + " clip " +
                  (bob != null ? bob.name : "null"));
    }
}

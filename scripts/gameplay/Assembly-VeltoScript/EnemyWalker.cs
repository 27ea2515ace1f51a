using VeltoEngine;
using VeltoScript.Lang;

// The walker the EnemySpawner makes: it takes a random route of the shared
// list, walks it in a loop at a random speed of 10 to 19 units per second,
// turning smoothly toward each waypoint, groans now and then from the
// walkers' shared voice budget, and dies from the damage message (Die): it
// drops under physics and is removed 2 s later. It never attacks.
//
// The live-walker count holds it from its start to its death, or to its
// removal when it vanishes alive (a level change).
public class EnemyWalker : MonoBehaviour
{
    public Transform[] route;
    public GameObject model;
    public AudioClip[] voiceClips = new AudioClip[0];
    public int waypointIndex = 0;
    public float turnSpeed = 5.0f;
    public float moveSpeed = 1.0f;
    public bool dead = false;
    public float voiceRate = 1.0f;

    bool m_Counted = false;

    // A waypoint closer than this (in the walker's space) is passed.
    const float kReachDistance = 10.0f;

    void Start()
    {
        ScriptArray chosen = (ScriptArray)EnemySpawner.routes[Random.Range(0, EnemySpawner.routes.Count)];
        route = (Transform[])chosen.ToBuiltin(typeof(Transform));
        moveSpeed = Random.Range(10, 20);
        EnemySpawner.liveWalkers += 1;
        m_Counted = true;
    }

    void Update()
    {
        float frameTime = Time.deltaTime;
        if (!dead)
            Walk(frameTime);
        Speak(frameTime);
    }

    void Walk(float frameTime)
    {
        Vector3 waypoint = route[waypointIndex].position;
        Vector3 local = transform.InverseTransformPoint(waypoint);
        Quaternion toward = Quaternion.LookRotation(waypoint - transform.position);
        transform.rotation = Quaternion.Slerp(transform.rotation, toward, frameTime * turnSpeed);
        transform.position += transform.forward * moveSpeed * frameTime;
        if (local.magnitude < kReachDistance)
        {
            waypointIndex += 1;
            if (waypointIndex >= route.Length)
                waypointIndex = 0;
        }
    }

    // Speaks with the chance 1 - c ^ (voiceRate x frame time) for a budget c
    // between 0 and 1 (for certain below 0, never from 1); each sound adds to
    // the budget. No attempt without a rate or a frame time.
    void Speak(float frameTime)
    {
        if (voiceRate <= 0.0f || frameTime <= 0.0f)
            return;
        float cost = 1.0f / voiceRate;
        if (EnemySpawner.voiceCooldown < Mathf.Pow(Random.value, cost / frameTime))
        {
            AudioClip clip = voiceClips[Random.Range(0, voiceClips.Length)];
            AudioSource.PlayClipAtPoint(clip, transform.position, 0.9f);
            EnemySpawner.voiceCooldown += cost / 10.0f;
        }
    }

    public void Die()
    {
        if (dead)
            return;
        dead = true;
        Rigidbody body = rigidbody;
        body.useGravity = true;
        Vector3 velocity = body.velocity;
        velocity.y = -10.0f;
        body.velocity = velocity;
        model.animation.Stop();
        Destroy(gameObject, 2.0f);
        EnemySpawner.liveWalkers -= 1;
    }

    void OnDestroy()
    {
        if (m_Counted && !dead)
            EnemySpawner.liveWalkers -= 1;
    }
}

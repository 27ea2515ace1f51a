using System.Collections;
using VeltoEngine;

// A trigger volume that, while the player stands in it away from its centre
// and few enemies are alive, may spawn one enemy of enemyPrefabs after a
// short random delay and then rests for restTime seconds of contact. It
// grows, allows more enemies and spawns more often with the stage.
public class SpawnZone : MonoBehaviour
{
    public GameObject[] enemyPrefabs;
    public GameObject player;
    public Transform zoneTransform;
    public int stageLevel;
    public bool resting = false;
    public float restTime = 10.0f;
    public float restTimer = 0.0f;

    void Start()
    {
        stageLevel = GameState.stage;
        zoneTransform = transform;
        float size = 1.5f + 0.02f * stageLevel;
        zoneTransform.localScale = new Vector3(size, 1.0f, size);
        player = GameObject.FindWithTag(GameTags.Player);
    }

    IEnumerator OnTriggerStay(Collider other)
    {
        if (GameState.stageCleared)
            yield break;
        if (resting)
        {
            if (restTimer < restTime)
            {
                restTimer += Time.deltaTime;
                yield break;
            }
            restTimer = 0.0f;
            resting = false;
        }
        if ((zoneTransform.position - player.transform.position).sqrMagnitude <= 10.0f)
            yield break;
        if (!other.gameObject.CompareTag(GameTags.Player))
            yield break;
        // The bound is formed in double from the single-precision 0.1: a
        // count of 6 still passes at stage 10.
        int enemies = GameObject.FindGameObjectsWithTag(GameTags.Enemy).Length;
        if (enemies >= 5.0 + (double)0.1f * stageLevel)
            yield break;
        int roll = (int)Random.Range(0.0f, 100.0f);
        if (stageLevel > 30)
            stageLevel = 30;
        if (roll > 70 - stageLevel)
        {
            resting = true;
            yield return new WaitForSeconds(Random.Range(0.0f, 3.0f));
            GameObject prefab = enemyPrefabs[Random.Range(0, enemyPrefabs.Length)];
            GameObject enemy = (GameObject)Instantiate(prefab, zoneTransform.position, zoneTransform.rotation);
            enemy.SendMessage(FirstPersonNames.WakeUpMessage, SendMessageOptions.DontRequireReceiver);
            Debug.Log(name + ": one more enemy");
        }
    }
}

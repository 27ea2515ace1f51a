using VeltoEngine;

// On a splatter prefab: when it starts it throws 12 to 21 rays in random
// directions and puts a randomly sized and spun decal on each surface within
// 10 units. Decals low in the level (world y below 0.9) stay for 13 s; the
// others go at once.
public class SplatterSpawner : MonoBehaviour
{
    public GameObject decalPrefab;
    // The working hit record of the rays.
    [System.NonSerialized]
    public RaycastHit lastHit;

    void Start()
    {
        int rays = Random.Range(10, 20) + 2;
        for (int i = 0; i < rays; i++)
            ThrowRay();
    }

    void ThrowRay()
    {
        Vector3 direction = transform.TransformDirection(Random.onUnitSphere * 5.0f);
        if (!Physics.Raycast(transform.position, direction, out lastHit, 10.0f))
            return;
        Vector3 position = lastHit.point + lastHit.normal * 0.1f;
        Quaternion rotation = Quaternion.FromToRotation(Vector3.up, lastHit.normal);
        GameObject decal = (GameObject)Instantiate(decalPrefab, position, rotation);

        float size = Random.value;
        Vector3 scale = decal.transform.localScale;
        scale.x *= size;
        scale.z *= size;
        decal.transform.localScale = scale;
        decal.transform.RotateAround(lastHit.point, lastHit.normal, Random.Range(0, 360));

        if (decal.transform.position.y < 0.9f)
            Destroy(decal, 13.0f);
        else
            Destroy(decal);
    }
}

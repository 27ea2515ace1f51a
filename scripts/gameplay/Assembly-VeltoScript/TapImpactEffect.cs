using VeltoEngine;

// On a camera: every tap (the emulated mouse button 0 going down) casts a ray
// through the tap and spawns a short-lived effect one unit off the surface it
// hits.
public class TapImpactEffect : MonoBehaviour
{
    public GameObject effectPrefab;

    void Update()
    {
        if (!Input.GetMouseButtonDown(0))
            return;
        Ray ray = camera.ScreenPointToRay(Input.mousePosition);
        RaycastHit hit;
        if (!Physics.Raycast(ray, out hit))
            return;
        GameObject effect = (GameObject)Instantiate(effectPrefab, hit.point + hit.normal, Quaternion.identity);
        Destroy(effect, 2.0f);
    }
}

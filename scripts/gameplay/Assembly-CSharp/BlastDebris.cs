using VeltoEngine;

// Throws detail * count copies of a debris prefab outward; each lives
// duration * timeScale seconds at most, as a child of the explosion.
public class BlastDebris : BlastPart
{
    // Needs a rigidbody.
    public GameObject debrisPrefab;
    // Pieces per unit of detail.
    public int count = 10;
    // Distance of a new piece from the centre, before size; with 0 the pieces
    // start at the centre and do not move.
    public float distance = 0.0f;
    public float scaleMin = 1.0f;
    public float scaleMax = 1.0f;
    // Scale of the last piece.
    public float pieceScale;
    public bool pending = false;
    public float delayLeft = 0.0f;

    public override void Prepare()
    {
    }

    public void RestoreDefaults()
    {
        velocity = new Vector3(15.0f, 15.0f, 15.0f);
    }

    private void Update()
    {
        CountDownDelay(ref pending, ref delayLeft);
    }

    public override void Explode()
    {
        if (WaitForDelay(ref pending, ref delayLeft))
            return;
        int n = (int)(detail * count);
        for (int i = 0; i < n; i++)
        {
            Vector3 dir = Random.onUnitSphere * (distance * size);
            Vector3 extent = new Vector3(velocity.x * size, velocity.y * size, velocity.z * size);
            GameObject piece = (GameObject)Instantiate(debrisPrefab, transform.position + dir, transform.rotation);
            piece.transform.parent = transform;
            pieceScale = (scaleMin + Random.value * (scaleMax - scaleMin)) * size;
            piece.transform.localScale = new Vector3(pieceScale, pieceScale, pieceScale);
            piece.rigidbody.velocity = Vector3.Scale(dir.normalized, extent);
            Destroy(piece, duration * timeScale);
        }
        // After the loop, so that a burst of no pieces does not stay pending.
        pending = false;
        delayLeft = 0.0f;
    }
}

using VeltoEngine;

// Pushes the rigidbodies in a sphere around the explosion away from it, and
// can attach a copy of a prefab to each object it pushes.
public class BlastPush : BlastPart
{
    // Both set by ResetDefaults.
    public float radius = 0.0f;
    public float power = 0.0f;
    public float defaultRadius = 50.0f;
    public float defaultPower = 4000.0f;
    public GameObject attachment;
    // Seconds until an attached copy is destroyed.
    public float attachmentLifetime = 0.0f;
    // The colliders of the last query.
    public Collider[] hits;
    public GameObject lastAttachment;
    // Where the last push happened.
    public Vector3 centre;
    public bool pending = false;
    public float delayLeft = 0.0f;

    public override void Prepare()
    {
    }

    public void ResetDefaults()
    {
        radius = defaultRadius;
        power = defaultPower;
    }

    private void Update()
    {
        CountDownDelay(ref pending, ref delayLeft);
    }

    // The query uses the unscaled radius, the force the scaled one. An object
    // that already carries a copy of the attachment is pushed but gets no
    // second copy.
    public override void Explode()
    {
        if (!isOn)
            return;
        if (detail < minDetail)
            return;
        if (WaitForDelay(ref pending, ref delayLeft))
            return;
        centre = transform.position;
        hits = Physics.OverlapSphere(centre, radius);
        BlastController controller = GetController();
        for (int i = 0; i < hits.Length; i++)
        {
            Collider hit = hits[i];
            if (hit == null)
                continue;
            Rigidbody body = hit.gameObject.rigidbody;
            if (body == null)
                continue;
            body.AddExplosionForce(power * size, centre, radius * size, 4.0f * controller.upwardBias * size);
            gameObject.SendMessage(ExplosionNames.PushMessage, SendMessageOptions.DontRequireReceiver);
            if (attachment != null)
                Attach(hit.transform);
        }
        pending = false;
        delayLeft = 0.0f;
    }

    private void Attach(Transform target)
    {
        if (target.Find(attachment.name + ExplosionNames.CopySuffix) != null)
            return;
        lastAttachment = (GameObject)Instantiate(attachment, transform.position, transform.rotation);
        lastAttachment.transform.parent = target;
        lastAttachment.transform.localPosition = Vector3.zero;
        ParticleEmitter particles = lastAttachment.particleEmitter;
        if (particles != null)
            particles.emit = true;
        Destroy(lastAttachment, attachmentLifetime);
    }
}

using VeltoEngine;

// Plays one randomly chosen clip per explosion: from the near list when the
// main camera is closer than nearDistance, else from the far list. The
// source's pitch follows the time scale.
public class BlastAudio : BlastPart
{
    public AudioClip[] nearClips;
    public AudioClip[] farClips;
    public float nearDistance = 50.0f;
    public AudioSource source;
    // Index of the last clip played.
    public int clipIndex = 0;
    public bool pending = false;
    public float delayLeft = 0.0f;

    public override void Prepare()
    {
        source = (AudioSource)gameObject.AddComponent(typeof(AudioSource));
    }

    private void Update()
    {
        if (source != null)
            source.pitch = Time.timeScale;
        CountDownDelay(ref pending, ref delayLeft);
    }

    public override void Explode()
    {
        if (detail < minDetail)
            return;
        if (WaitForDelay(ref pending, ref delayLeft))
            return;
        float distance = Vector3.Distance(Camera.main.transform.position, transform.position);
        AudioClip[] clips = distance < nearDistance ? nearClips : farClips;
        clipIndex = (int)(Random.value * clips.Length);
        // The random value may reach 1.
        if (clipIndex >= clips.Length)
            clipIndex = clips.Length - 1;
        source.PlayOneShot(clips[clipIndex], 1.0f);
        pending = false;
        delayLeft = 0.0f;
    }
}

using VeltoEngine;

// On a bullet: a hit on an impact surface sparks (sound and a short-lived
// effect) and ends the bullet; a hit on an enemy ends it quietly (the enemy
// answers the hit itself). Any other hit leaves it flying until its timed end.
public class BulletImpact : MonoBehaviour
{
    public GameObject impactEffect;
    public AudioClip impactSound;

    private const float kEffectLifetime = 0.5f;

    public void OnCollisionEnter(Collision collision)
    {
        GameObject other = collision.gameObject;
        if (other.tag == GameTags.Impact)
        {
            audio.PlayOneShot(impactSound, GameState.soundVolume);
            GameObject effect = (GameObject)Instantiate(impactEffect, transform.position, transform.rotation);
            Destroy(effect, kEffectLifetime);
            Destroy(gameObject);
        }
        if (other.tag == GameTags.Enemy)
            Destroy(gameObject);
    }
}

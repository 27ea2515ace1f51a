using System.Collections;
using VeltoEngine;

// The player's gun: automatic primary fire while the trigger is held, a
// secondary weapon with its own clip and two special projectiles with small
// stocks. Every shot is a projectile prefab pushed by a force; the counters
// are GameState's. Reloads and the muzzle flash run as coroutines of this
// behaviour.
public class WeaponController : MonoBehaviour
{
    // Seconds of held trigger between two automatic primary shots.
    public static float autoFireInterval = 0.07f;
    // Time held toward the next automatic shot; a released trigger keeps it.
    public static float autoFireTimer = 0.0f;

    public GameObject bulletPrefab;
    public GameObject altBulletPrefab;
    public GameObject special1Prefab;
    public GameObject special2Prefab;
    public AudioClip shotSound;
    public AudioClip altShotSound;
    public AudioClip reloadSound;
    public AudioClip altReloadSound;
    public Renderer muzzleFlash;
    // Switched off at the start of every Fire.
    public Behaviour fireSwitchOff;
    public Behaviour muzzleLight;
    // Origin and direction of the special projectiles.
    public Transform launchPoint;
    // Seconds between two shots of Fire.
    public float fireRate = 0.15f;
    public float flashDuration = 0.1f;
    // The flash's x scale is 1 plus a random value in [-jitter, jitter].
    public float flashScaleJitter = 0.25f;
    // Set at start: the weapon's own transform, origin and direction of the
    // two guns' shots.
    public Transform muzzle;
    public GameObject ammoCounter;
    public GameObject special1Counter;
    public GameObject special2Counter;
    public GameState gameState;
    // Time of the next shot of Fire.
    public float nextFireTime = 0.0f;

    public void Start()
    {
        muzzle = transform;
        muzzleFlash.enabled = false;
        muzzleLight.enabled = false;
        ammoCounter = GameObject.Find(ObjectNames.AmmoCounter);
        special1Counter = GameObject.Find(ObjectNames.Special1Counter);
        special2Counter = GameObject.Find(ObjectNames.Special2Counter);
        gameState = (GameState)GameObject.Find(ScriptNames.GameState).GetComponent(ScriptNames.GameState);
    }

    // The interval is quantised to frames and the excess is dropped: at 30
    // frames a second a held trigger fires every fourth frame. A dead player's
    // gun is silent: once the game is over, the controls that would release
    // the trigger no longer run, so a trigger held at the death would
    // otherwise fire out the clip. Nothing fires while the game is paused
    // (the trigger lets go at the pause, perhaps a frame after this update).
    public void Update()
    {
        if (!GameState.firing || GameState.ammo == 0 || GameState.gameOver || PauseMenu.gamePaused)
            return;
        if (autoFireTimer < autoFireInterval)
        {
            autoFireTimer += Time.deltaTime;
            return;
        }
        FireOneShot();
        StartCoroutine_Auto(MuzzleFlash());
        autoFireTimer = 0.0f;
    }

    // The last shot of the clip releases the trigger and starts the reload.
    public void FireOneShot()
    {
        GameObject bullet = (GameObject)Instantiate(bulletPrefab, muzzle.position, muzzle.rotation);
        bullet.rigidbody.AddForce(muzzle.forward * 1000.0f);
        Destroy(bullet, 0.4f);
        audio.PlayOneShot(shotSound, 0.5f);
        gameState.UseAmmo();
        if (GameState.ammo == 0)
        {
            GameState.firing = false;
            StartCoroutine_Auto(ReloadPrimary());
        }
    }

    // Rate-limited primary fire: catches up on the shots due since the last
    // call, but after a pause at most one frame's worth.
    public void Fire()
    {
        fireSwitchOff.enabled = false;
        if (GameState.ammo == 0)
            return;
        if (Time.time - fireRate > nextFireTime)
            nextFireTime = Time.time - Time.deltaTime;
        while (nextFireTime < Time.time && GameState.ammo != 0)
        {
            FireOneShot();
            StartCoroutine_Auto(MuzzleFlash());
            nextFireTime += fireRate;
        }
    }

    public void FireAlt()
    {
        if (GameState.altAmmo == 0)
            return;
        GameObject bullet = (GameObject)Instantiate(altBulletPrefab, muzzle.position, muzzle.rotation);
        bullet.rigidbody.AddForce(muzzle.forward * 1000.0f);
        Destroy(bullet, 0.3f);
        audio.PlayOneShot(altShotSound, 0.7f);
        GameState.altAmmo -= 1;
        ammoCounter.guiText.text = "" + GameState.altAmmo;
        if (GameState.altAmmo == 0)
            StartCoroutine_Auto(ReloadAlt());
    }

    public void LaunchSpecial1()
    {
        LaunchSpecial(ref GameState.specialAmmo1, special1Counter, special1Prefab, 300.0f);
    }

    public void LaunchSpecial2()
    {
        LaunchSpecial(ref GameState.specialAmmo2, special2Counter, special2Prefab, 250.0f);
    }

    // One of the stock, shown on its counter, thrown from the launch point
    // along it. No sound and no timer: the projectile's own script ends it.
    private void LaunchSpecial(ref int stock, GameObject counter, GameObject prefab, float force)
    {
        if (stock == 0)
            return;
        stock -= 1;
        counter.guiText.text = "" + stock;
        GameObject projectile = (GameObject)Instantiate(prefab, launchPoint.position, launchPoint.rotation);
        projectile.rigidbody.AddForce(launchPoint.forward * force);
    }

    // Any time, also with a full clip or during another reload: each one
    // ends by filling the clip, and the first to end clears the flag.
    public IEnumerator ReloadPrimary()
    {
        GameState.firing = false;
        GameState.reloading = true;
        gameState.StartCoroutine_Auto(gameState.ShowMessage(HudTexts.ReloadMessage));
        audio.PlayOneShot(reloadSound, 0.7f);
        yield return new WaitForSeconds(1.5f);
        GameState.ammo = GameState.clipSize;
        ammoCounter.guiText.text = "" + GameState.ammo;
        GameState.reloading = false;
    }

    public IEnumerator ReloadAlt()
    {
        gameState.StartCoroutine_Auto(gameState.ShowMessage(HudTexts.ReloadMessage));
        audio.PlayOneShot(altReloadSound, 0.7f);
        yield return new WaitForSeconds(1.5f);
        GameState.altAmmo = GameState.altClipSize;
        ammoCounter.guiText.text = "" + GameState.altAmmo;
    }

    // A random roll about the z axis and a jittered width for every flash.
    public IEnumerator MuzzleFlash()
    {
        Transform flash = muzzleFlash.transform;
        Vector3 angles = flash.eulerAngles;
        angles.z = Random.Range(0.0f, 360.0f);
        flash.eulerAngles = angles;
        Vector3 scale = flash.localScale;
        scale.x = 1.0f + Random.Range(-flashScaleJitter, flashScaleJitter);
        flash.localScale = scale;
        muzzleFlash.enabled = true;
        muzzleLight.enabled = true;
        yield return new WaitForSeconds(flashDuration);
        muzzleFlash.enabled = false;
        muzzleLight.enabled = false;
    }
}

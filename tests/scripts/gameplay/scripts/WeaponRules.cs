using System.Collections;
using VeltoEngine;

// The rules of WeaponController: automatic fire, shots, reloads, the
// rate-limited and secondary fire, the special projectiles and the muzzle
// flash. The runner steps 1/32 s a frame, and the rules bundle's fixed step is
// 0.02 s.
public static class WeaponRules
{
    private const float kFrame = 1.0f / 32.0f;

    // A game state and a weapon, both started.
    private static IEnumerator Armed(GameRig rig)
    {
        rig.NewGameState();
        rig.NewWeapon();
        yield return null;
    }

    private struct CadenceCase
    {
        public string name;
        public int ammo;
        public float timer;
        public bool firing;
        public bool over;
        public int frames;
        public int shots;
    }

    private static readonly CadenceCase[] s_CadenceCases =
    {
        new CadenceCase { name = "three frames: no shot yet", ammo = 20, timer = 0.0f, firing = true, frames = 3, shots = 0 },
        new CadenceCase { name = "the fourth frame shoots", ammo = 20, timer = 0.0f, firing = true, frames = 4, shots = 1 },
        new CadenceCase { name = "every fourth frame", ammo = 20, timer = 0.0f, firing = true, frames = 16, shots = 4 },
        new CadenceCase { name = "not on the seventeenth", ammo = 20, timer = 0.0f, firing = true, frames = 17, shots = 4 },
        new CadenceCase { name = "a timer kept from before shoots at once", ammo = 20, timer = 0.07f, firing = true,
            frames = 1, shots = 1 },
        new CadenceCase { name = "released: nothing", ammo = 20, timer = 0.07f, firing = false, frames = 16, shots = 0 },
        new CadenceCase { name = "an empty clip: nothing", ammo = 0, timer = 0.07f, firing = true, frames = 16, shots = 0 },
        new CadenceCase { name = "held when the game is over: nothing", ammo = 20, timer = 0.07f, firing = true,
            over = true, frames = 16, shots = 0 },
    };

    // A held trigger shoots when the timer has reached the interval, then
    // starts again from 0: every fourth frame; not once the game is over.
    public static IEnumerator AHeldTriggerShootsEveryFourthFrame(GameRig rig)
    {
        foreach (CadenceCase c in s_CadenceCases)
        {
            rig.Fresh();
            IEnumerator armed = Armed(rig);
            while (armed.MoveNext())
                yield return armed.Current;
            GameState.ammo = c.ammo;
            WeaponController.autoFireTimer = c.timer;
            GameState.firing = c.firing;
            GameState.gameOver = c.over;
            for (int i = 0; i < c.frames; ++i)
                yield return null;
            Expect.Equal(c.shots, c.ammo - GameState.ammo, c.name + ": shots");
        }
    }

    // One shot: a bullet at the muzzle pushed along it, gone after 0.4 s,
    // one round less in the clip and on the HUD.
    public static IEnumerator AShotIsABulletPushedAlongTheMuzzle(GameRig rig)
    {
        IEnumerator armed = Armed(rig);
        while (armed.MoveNext())
            yield return armed.Current;
        rig.gun.transform.eulerAngles = new Vector3(0.0f, 30.0f, 0.0f);
        rig.weapon.FireOneShot();
        GameObject[] bullets = GameObject.FindGameObjectsWithTag(GameTags.Bullet);
        Expect.Equal(1, bullets.Length, "bullets");
        Expect.Equal(19, GameState.ammo, "ammo");
        Expect.Equal("19", RuleProbes.Text(rig.ammoText), "ammo text");
        if (bullets.Length != 1)
            yield break;
        GameObject bullet = bullets[0];
        // Gravity would bend the path: the push alone.
        bullet.rigidbody.useGravity = false;
        Expect.Near(0.0f, (bullet.transform.position - rig.gun.transform.position).magnitude, 1e-5f, "at the muzzle");
        float fired = Time.time;
        yield return null;
        Vector3 velocity = bullet.rigidbody.velocity;
        Expect.True(velocity.magnitude > 1.0f, "moving");
        Expect.Near(1.0f, Vector3.Dot(velocity.normalized, rig.gun.transform.forward), 1e-3f, "along the muzzle");
        while (Time.time < fired + 0.4f - kFrame)
            yield return null;
        Expect.True(bullet != null, "there a frame before 0.4 s");
        while (Time.time < fired + 0.4f + kFrame)
            yield return null;
        Expect.True(bullet == null, "gone a frame after 0.4 s");
    }

    // The shot that empties the clip releases the trigger and reloads: the
    // message shows, nothing fires while it runs, and 1.5 s later the clip
    // is full.
    public static IEnumerator AnEmptyClipReloadsAndIsFull1_5sLater(GameRig rig)
    {
        IEnumerator armed = Armed(rig);
        while (armed.MoveNext())
            yield return armed.Current;
        GameState.ammo = 1;
        WeaponController.autoFireTimer = 0.07f;
        GameState.firing = true;
        yield return null;
        float emptied = Time.time;
        Expect.Equal(0, GameState.ammo, "ammo after the last shot");
        Expect.False(GameState.firing, "trigger released");
        Expect.True(GameState.reloading, "reloading");
        Expect.Equal("RELOADING", RuleProbes.Text(rig.messageText), "message");
        GameState.firing = true;
        WeaponController.autoFireTimer = 0.07f;
        int bullets = GameRig.Count(GameTags.Bullet);
        while (Time.time < emptied + 1.5f - kFrame)
            yield return null;
        Expect.Equal(0, GameState.ammo, "ammo a frame before 1.5 s");
        Expect.True(GameState.reloading, "reloading a frame before 1.5 s");
        Expect.True(GameRig.Count(GameTags.Bullet) <= bullets, "nothing fired during the reload");
        GameState.firing = false;
        while (Time.time < emptied + 1.5f + kFrame)
            yield return null;
        Expect.Equal(20, GameState.ammo, "ammo a frame after 1.5 s");
        Expect.Equal("20", RuleProbes.Text(rig.ammoText), "ammo text");
        Expect.False(GameState.reloading, "reloading done");
    }

    // Two reloads 0.5 s apart: the first to end clears the flag while the
    // second runs; both fill the clip.
    public static IEnumerator OverlappingReloadsBothFillTheClip(GameRig rig)
    {
        IEnumerator armed = Armed(rig);
        while (armed.MoveNext())
            yield return armed.Current;
        GameState.ammo = 5;
        rig.weapon.StartCoroutine_Auto(rig.weapon.ReloadPrimary());
        float first = Time.time;
        while (Time.time < first + 0.5f)
            yield return null;
        rig.weapon.StartCoroutine_Auto(rig.weapon.ReloadPrimary());
        float second = Time.time;
        while (Time.time < first + 1.5f + kFrame)
            yield return null;
        Expect.Equal(20, GameState.ammo, "the first fills");
        Expect.False(GameState.reloading, "the first clears the flag");
        GameState.ammo = 3;
        while (Time.time < second + 1.5f + kFrame)
            yield return null;
        Expect.Equal(20, GameState.ammo, "the second fills");
        Expect.False(GameState.reloading, "not reloading");
    }

    // Fire catches up on the shots due, but after a pause at most a frame's
    // worth: one shot when frames are shorter than fireRate.
    public static IEnumerator RateLimitedFireCatchesUpAtMostAFrame(GameRig rig)
    {
        IEnumerator armed = Armed(rig);
        while (armed.MoveNext())
            yield return armed.Current;
        for (int i = 0; i < 32; ++i)
            yield return null;
        ControlProbe fireSwitch = (ControlProbe)rig.weapon.fireSwitchOff;
        fireSwitch.enabled = true;
        rig.weapon.Fire();
        Expect.Equal(19, GameState.ammo, "one shot after a pause");
        Expect.False(RuleProbes.Enabled(fireSwitch), "fire switch off");
        rig.weapon.Fire();
        Expect.Equal(19, GameState.ammo, "no second shot in the same frame");
        for (int i = 0; i < 5; ++i)
            yield return null;
        rig.weapon.Fire();
        Expect.Equal(18, GameState.ammo, "one more after fireRate");
        GameState.ammo = 0;
        fireSwitch.enabled = true;
        for (int i = 0; i < 8; ++i)
            yield return null;
        rig.weapon.Fire();
        Expect.Equal(0, GameState.ammo, "nothing from an empty clip");
        Expect.False(RuleProbes.Enabled(fireSwitch), "fire switch off also when empty");
    }

    private struct AltCase
    {
        public int altAmmo;
        public int after;
        public int bullets;
        public bool reloads;
    }

    private static readonly AltCase[] s_AltCases =
    {
        new AltCase { altAmmo = 10, after = 9, bullets = 1, reloads = false },
        new AltCase { altAmmo = 1, after = 0, bullets = 1, reloads = true },
        new AltCase { altAmmo = 0, after = 0, bullets = 0, reloads = false },
    };

    // A secondary shot takes a round of its own clip; the last one reloads it
    // without touching the primary's flags.
    public static IEnumerator SecondaryShotsUseTheirOwnClip(GameRig rig)
    {
        foreach (AltCase c in s_AltCases)
        {
            rig.Fresh();
            IEnumerator armed = Armed(rig);
            while (armed.MoveNext())
                yield return armed.Current;
            string row = "secondary ammo " + c.altAmmo + ": ";
            GameState.altAmmo = c.altAmmo;
            rig.ammoText.text = "before";
            rig.weapon.FireAlt();
            Expect.Equal(c.after, GameState.altAmmo, row + "ammo");
            Expect.Equal(c.bullets, GameRig.Count(GameTags.Bullet), row + "bullets");
            Expect.Equal(c.bullets == 0 ? "before" : "" + c.after, RuleProbes.Text(rig.ammoText), row + "counter");
            Expect.Equal(20, GameState.ammo, row + "primary ammo");
            float shot = Time.time;
            while (Time.time < shot + 1.5f + kFrame)
                yield return null;
            Expect.Equal(c.reloads ? 10 : c.after, GameState.altAmmo, row + "ammo 1.5 s later");
            Expect.False(GameState.reloading, row + "primary reloading flag");
            if (c.reloads)
                Expect.Equal("10", RuleProbes.Text(rig.ammoText), row + "counter after the reload");
        }
    }

    private struct SpecialCase
    {
        public int which;
        public int count;
        public int after;
    }

    private static readonly SpecialCase[] s_SpecialCases =
    {
        new SpecialCase { which = 1, count = 3, after = 2 },
        new SpecialCase { which = 1, count = 0, after = 0 },
        new SpecialCase { which = 2, count = 1, after = 0 },
        new SpecialCase { which = 2, count = 0, after = 0 },
    };

    // A launch takes one of the stock and throws the projectile from the
    // launch point along it (force 300 for the first, 250 for the second);
    // an empty stock launches nothing and leaves the counter alone.
    public static IEnumerator SpecialLaunchesTakeFromTheirStock(GameRig rig)
    {
        float[] speeds = new float[3];
        foreach (SpecialCase c in s_SpecialCases)
        {
            rig.Fresh();
            IEnumerator armed = Armed(rig);
            while (armed.MoveNext())
                yield return armed.Current;
            string row = "special " + c.which + " from " + c.count + ": ";
            GUIText counter = c.which == 1 ? rig.special1Text : rig.special2Text;
            counter.text = "before";
            if (c.which == 1)
            {
                GameState.specialAmmo1 = c.count;
                rig.weapon.LaunchSpecial1();
            }
            else
            {
                GameState.specialAmmo2 = c.count;
                rig.weapon.LaunchSpecial2();
            }
            Expect.Equal(c.after, c.which == 1 ? GameState.specialAmmo1 : GameState.specialAmmo2, row + "stock");
            GameObject[] launched = GameObject.FindGameObjectsWithTag(GameTags.Bullet);
            Expect.Equal(c.count == 0 ? 0 : 1, launched.Length, row + "projectiles");
            Expect.Equal(c.count == 0 ? "before" : "" + c.after, RuleProbes.Text(counter), row + "counter");
            if (launched.Length != 1)
                continue;
            launched[0].rigidbody.useGravity = false;
            Expect.Near(0.0f, (launched[0].transform.position - rig.launchPoint.position).magnitude, 1e-5f,
                row + "at the launch point");
            yield return null;
            Vector3 velocity = launched[0].rigidbody.velocity;
            Expect.Near(1.0f, Vector3.Dot(velocity.normalized, rig.launchPoint.forward), 1e-3f, row + "along the launch point");
            speeds[c.which] = velocity.magnitude;
        }
        Expect.Near(300.0f / 250.0f, speeds[1] / speeds[2], 1e-3f, "the first's push over the second's");
    }

    // A flash shows the renderer and the light for flashDuration, turned at
    // random about z and a little wider or narrower.
    public static IEnumerator TheMuzzleFlashShowsForItsDuration(GameRig rig)
    {
        IEnumerator armed = Armed(rig);
        while (armed.MoveNext())
            yield return armed.Current;
        Expect.False(RuleProbes.Enabled(rig.muzzleFlash), "flash off after start");
        Expect.False(RuleProbes.Enabled(rig.muzzleLight), "light off after start");
        Transform flash = rig.muzzleFlash.transform;
        for (int i = 0; i < 8; ++i)
        {
            rig.weapon.StartCoroutine_Auto(rig.weapon.MuzzleFlash());
            float start = Time.time;
            Expect.True(RuleProbes.Enabled(rig.muzzleFlash), "flash on");
            Expect.True(RuleProbes.Enabled(rig.muzzleLight), "light on");
            Expect.True(flash.localScale.x >= 0.75f && flash.localScale.x <= 1.25f, "width " + flash.localScale.x);
            Expect.Near(1.0f, flash.localScale.y, 1e-6f, "height kept");
            Expect.Near(1.0f, flash.localScale.z, 1e-6f, "depth kept");
            Expect.True(flash.eulerAngles.z >= 0.0f && flash.eulerAngles.z <= 360.0f, "roll " + flash.eulerAngles.z);
            while (Time.time < start + 0.1f - kFrame)
                yield return null;
            Expect.True(RuleProbes.Enabled(rig.muzzleFlash), "flash a frame before its end");
            while (Time.time < start + 0.1f + kFrame)
                yield return null;
            Expect.False(RuleProbes.Enabled(rig.muzzleFlash), "flash a frame after its end");
            Expect.False(RuleProbes.Enabled(rig.muzzleLight), "light a frame after its end");
        }
    }
}

using VeltoEngine;

// The first-person player on a 480 x 320 screen (move pad inset 30, 30, 64,
// 64, centre (62, 62)): which touch steers and which looks, the move and look
// inputs given to the motor, the pad placement by screen size, the rate of
// fire of a held double tap, the shot's effects, and the reload of an empty
// clip.
public static class ShooterPlayerTests
{
    static readonly string[] kClips = { FirstPersonNames.IdleAnimation, FirstPersonNames.WalkAnimation,
                                        FirstPersonNames.ShootAnimation, FirstPersonNames.ReloadAnimation,
                                        FirstPersonNames.AfterReloadAnimation };

    // A player standing on a floor facing +z, a target box 20 units ahead
    // (tagged Impact when asked), and the player's started scripts.
    static ShooterPlayer Player(bool useTouch, Rect sceneInset)
    {
        FirstPersonTestHooks.ClearScene();
        FirstPersonTestHooks.Box("Floor", new Vector3(0.0f, -0.5f, 0.0f), new Vector3(200.0f, 1.0f, 200.0f));
        GameObject target = FirstPersonTestHooks.Box("Target", new Vector3(0.0f, 1.8f, 20.0f), new Vector3(4.0f, 4.0f, 1.0f));
        target.AddComponent(typeof(DamageProbe));

        GameObject body = new GameObject("Player");
        body.transform.position = new Vector3(0.0f, 1.05f, 0.0f);
        body.AddComponent("CharacterController");
        MotorDriver motor = (MotorDriver)body.AddComponent(typeof(MotorDriver));
        GameObject eye = new GameObject("Eye");
        eye.transform.parent = body.transform;
        eye.transform.localPosition = new Vector3(0.0f, 0.8f, 0.0f);
        motor.look.pitchTransform = eye.transform;

        GameObject model = new GameObject("View Model");
        model.transform.parent = eye.transform;
        FirstPersonTestHooks.AddAnimation(model, kClips);
        GameObject flash = new GameObject("Flash");
        flash.transform.parent = model.transform;
        flash.AddComponent("MeshRenderer");
        FlashBlink blink = (FlashBlink)flash.AddComponent(typeof(FlashBlink));
        blink.flashRenderer = flash.renderer;
        blink.enabled = false;

        GameObject hud = new GameObject("HUD");
        GUITexture ammoDisplay = (GUITexture)hud.AddComponent("GUITexture");
        GameObject pad = new GameObject("Move Pad");
        GUITexture movePad = (GUITexture)pad.AddComponent("GUITexture");
        movePad.pixelInset = sceneInset;

        ShooterPlayer player = (ShooterPlayer)body.AddComponent(typeof(ShooterPlayer));
        player.model = model;
        player.weaponAudio = (AudioSource)body.AddComponent(typeof(AudioSource));
        player.emptySound = FirstPersonTestHooks.MakeClip(0.1f);
        player.shotSound = FirstPersonTestHooks.MakeClip(0.2f);
        player.reloadSound = FirstPersonTestHooks.MakeClip(3.0f);
        player.impactPrefab = new GameObject("Impact");
        player.taggedImpactPrefab = new GameObject("Tagged Impact");
        player.muzzleFlash = blink;
        player.ammoDisplay = ammoDisplay;
        player.movePad = movePad;
        player.useTouch = useTouch;
        FirstPersonTestHooks.Frames(1);
        player.lastShotTime = -10.0f;
        return player;
    }

    static ShooterPlayer TouchPlayer()
    {
        FirstPersonTestHooks.SetScreen(480, 320);
        return Player(true, new Rect(5.0f, 5.0f, 50.0f, 50.0f));
    }

    struct TouchEvent
    {
        public int finger;
        public int phase;
        public float x, y;
        public int taps;

        public TouchEvent(int finger, int phase, float x, float y, int taps)
        {
            this.finger = finger;
            this.phase = phase;
            this.x = x;
            this.y = y;
            this.taps = taps;
        }
    }

    struct SideCase
    {
        public string name;
        public TouchEvent[] events;   // one event per frame
        public int moveFinger;        // -1: no move touch
        public int lookFinger;        // -1: no look touch
    }

    static TouchEvent Down(int finger, float x, float y)
    {
        return new TouchEvent(finger, FirstPersonTestHooks.Began, x, y, 1);
    }

    public static void ATouchSteersInsideThePadAndLooksOutsideIt()
    {
        SideCase[] cases =
        {
            new SideCase { name = "inside the pad", events = new[] { Down(0, 40, 40) }, moveFinger = 0, lookFinger = -1 },
            new SideCase { name = "left and bottom edges are inside", events = new[] { Down(0, 30, 30) }, moveFinger = 0, lookFinger = -1 },
            new SideCase { name = "the right edge is outside", events = new[] { Down(0, 94, 50) }, moveFinger = -1, lookFinger = 0 },
            new SideCase { name = "the top edge is outside", events = new[] { Down(0, 50, 94) }, moveFinger = -1, lookFinger = 0 },
            new SideCase { name = "far away", events = new[] { Down(0, 300, 200) }, moveFinger = -1, lookFinger = 0 },
            new SideCase { name = "both sides", events = new[] { Down(0, 300, 200), Down(1, 40, 40) }, moveFinger = 1, lookFinger = 0 },
            new SideCase { name = "a second finger in the pad is ignored", events = new[] { Down(0, 40, 40), Down(1, 50, 50) },
                           moveFinger = 0, lookFinger = -1 },
            new SideCase { name = "a second finger outside is ignored", events = new[] { Down(0, 300, 200), Down(1, 200, 100) },
                           moveFinger = -1, lookFinger = 0 },
            new SideCase { name = "a lifted move touch is released",
                           events = new[] { Down(0, 40, 40), new TouchEvent(0, FirstPersonTestHooks.Ended, 40, 40, 1) },
                           moveFinger = -1, lookFinger = -1 },
            new SideCase { name = "a lifted look touch is released",
                           events = new[] { Down(2, 300, 40), new TouchEvent(2, FirstPersonTestHooks.Ended, 300, 40, 1) },
                           moveFinger = -1, lookFinger = -1 },
        };
        foreach (SideCase c in cases)
        {
            ShooterPlayer player = TouchPlayer();
            foreach (TouchEvent e in c.events)
            {
                FirstPersonTestHooks.Touch(e.finger, e.phase, e.x, e.y, e.taps);
                FirstPersonTestHooks.Frames(1);
            }
            Expect.Equal(c.moveFinger >= 0, player.moveTouchActive, c.name + ": move touch held");
            Expect.Equal(c.lookFinger >= 0, player.lookTouchActive, c.name + ": look touch held");
            if (c.moveFinger >= 0)
                Expect.Equal(c.moveFinger, player.moveFingerId, c.name + ": move finger");
            if (c.lookFinger >= 0)
                Expect.Equal(c.lookFinger, player.lookFingerId, c.name + ": look finger");
            Expect.Equal(6, player.ammo, c.name + ": no shot");
        }
    }

    struct InputCase
    {
        public string name;
        public Vector2 movePoint;    // where the move finger moves to
        public Vector3 motorMove;    // the motor's move input
        public Vector2 lookMove;     // how far the look finger moves in one frame
        public Vector2 motorLook;    // the motor's look input in that frame
    }

    public static void TouchesBecomeTheMotorsInputs()
    {
        InputCase[] cases =
        {
            new InputCase { name = "pad right", movePoint = new Vector2(72, 62), motorMove = Vector3.right,
                            lookMove = Vector2.zero, motorLook = Vector2.zero },
            new InputCase { name = "pad up", movePoint = new Vector2(62, 90), motorMove = Vector3.forward,
                            lookMove = new Vector2(32, 0), motorLook = new Vector2(0.1f, 0.0f) },
            new InputCase { name = "one pixel", movePoint = new Vector2(61, 62), motorMove = -Vector3.right,
                            lookMove = new Vector2(0, -64), motorLook = new Vector2(0.0f, -0.2f) },
            new InputCase { name = "half a pixel", movePoint = new Vector2(62.5f, 62), motorMove = Vector3.right * 0.25f,
                            lookMove = Vector2.zero, motorLook = Vector2.zero },
            new InputCase { name = "centre", movePoint = new Vector2(62, 62), motorMove = Vector3.zero,
                            lookMove = Vector2.zero, motorLook = Vector2.zero },
        };
        foreach (InputCase c in cases)
        {
            ShooterPlayer player = TouchPlayer();
            FirstPersonTestHooks.Touch(0, FirstPersonTestHooks.Began, 62, 62, 1);
            FirstPersonTestHooks.Touch(1, FirstPersonTestHooks.Began, 300, 200, 1);
            FirstPersonTestHooks.Frames(1);
            FirstPersonTestHooks.Touch(0, FirstPersonTestHooks.Moved, c.movePoint.x, c.movePoint.y, 1);
            if (c.lookMove != Vector2.zero)
                FirstPersonTestHooks.Touch(1, FirstPersonTestHooks.Moved, 300 + c.lookMove.x, 200 + c.lookMove.y, 1);
            FirstPersonTestHooks.Frames(1);
            Expect.Near(c.motorMove, player.motor.moveInput, 1e-4f, c.name + ": the motor's move input");
            Expect.Near(c.motorMove, player.worldMove, 1e-4f, c.name + ": the world move");
            Expect.Near(new Vector3(c.motorLook.x, c.motorLook.y, 0.0f), (Vector3)player.motor.lookInput, 1e-4f,
                        c.name + ": the motor's look input");
            // Held still: no more look; the pad keeps steering.
            FirstPersonTestHooks.Frames(1);
            Expect.Near(Vector3.zero, (Vector3)player.motor.lookInput, 1e-6f, c.name + ": a still look touch");
            Expect.Near(player.transform.rotation * c.motorMove, player.motor.moveInput, 1e-4f,
                        c.name + ": a still move touch, turned with the player");
        }
    }

    struct PadCase
    {
        public int width, height;
        public Rect inset;
    }

    public static void TheMovePadIsPlacedByScreenSize()
    {
        Rect scene = new Rect(5.0f, 5.0f, 50.0f, 50.0f);
        PadCase[] cases =
        {
            new PadCase { width = 480, height = 320, inset = new Rect(30, 30, 64, 64) },
            new PadCase { width = 800, height = 480, inset = new Rect(60, 60, 100, 100) },
            new PadCase { width = 1024, height = 600, inset = new Rect(70, 150, 100, 100) },
            new PadCase { width = 1024, height = 768, inset = new Rect(45, 200, 100, 100) },
            new PadCase { width = 960, height = 640, inset = scene },
            new PadCase { width = 320, height = 480, inset = scene },
        };
        foreach (PadCase c in cases)
        {
            FirstPersonTestHooks.SetScreen(c.width, c.height);
            ShooterPlayer player = Player(true, scene);
            string name = c.width + " x " + c.height;
            Expect.Same(c.inset, player.movePad.pixelInset, name + ": the pad's inset");
            Expect.Same(c.inset, player.padRect, name + ": the move zone");
            Expect.Same(new Vector2(c.inset.x + c.inset.width / 2, c.inset.y + c.inset.height / 2), player.padCenter,
                        name + ": the zone's centre");
        }
        FirstPersonTestHooks.SetScreen(480, 320);
    }

    struct FireCase
    {
        public string name;
        public float x, y;
        public int taps;
        public int frames;
        public int shots;
    }

    // 0.5 s is 16 frames: a held double tap fires in its first frame and then
    // every 17th (a shot exactly 0.5 s after the last is refused).
    public static void AHeldDoubleTapFiresOnTheInterval()
    {
        FireCase[] cases =
        {
            new FireCase { name = "single tap", x = 300, y = 200, taps = 1, frames = 40, shots = 0 },
            new FireCase { name = "double tap, 1 frame", x = 300, y = 200, taps = 2, frames = 1, shots = 1 },
            new FireCase { name = "double tap, 17 frames", x = 300, y = 200, taps = 2, frames = 17, shots = 1 },
            new FireCase { name = "double tap, 18 frames", x = 300, y = 200, taps = 2, frames = 18, shots = 2 },
            new FireCase { name = "double tap, 35 frames", x = 300, y = 200, taps = 2, frames = 35, shots = 3 },
            new FireCase { name = "double tap on the pad", x = 62, y = 62, taps = 2, frames = 18, shots = 2 },
            new FireCase { name = "triple tap", x = 300, y = 200, taps = 3, frames = 1, shots = 1 },
        };
        foreach (FireCase c in cases)
        {
            ShooterPlayer player = TouchPlayer();
            FirstPersonTestHooks.Touch(0, FirstPersonTestHooks.Began, c.x, c.y, c.taps);
            FirstPersonTestHooks.Frames(c.frames);
            Expect.Equal(6 - c.shots, player.ammo, c.name + ": shots");
            FirstPersonTestHooks.Touch(0, FirstPersonTestHooks.Ended, c.x, c.y, c.taps);
            FirstPersonTestHooks.Frames(40);
            Expect.Equal(6 - c.shots, player.ammo, c.name + ": no shot after the finger lifts");
        }
    }

    // A shot: the damage message to what the ray hits, an impact there (the
    // tagged one on an Impact surface), the flash for the shot's frame only,
    // the shot sound, and the ammunition picture of the shots left.
    public static void AShotHitsFlashesAndCounts()
    {
        bool[] tagged = { false, true };
        foreach (bool impactTag in tagged)
        {
            ShooterPlayer player = TouchPlayer();
            GameObject target = GameObject.Find("Target");
            if (impactTag)
                target.tag = GameTags.Impact;
            Texture2D[] pictures = new Texture2D[7];
            for (int i = 0; i < 7; ++i)
                pictures[i] = new Texture2D(1 + i, 1);
            player.ammoTexture0 = pictures[0];
            player.ammoTexture1 = pictures[1];
            player.ammoTexture2 = pictures[2];
            player.ammoTexture3 = pictures[3];
            player.ammoTexture4 = pictures[4];
            player.ammoTexture5 = pictures[5];
            player.ammoTexture6 = pictures[6];
            string name = impactTag ? "tagged surface" : "plain surface";

            player.Fire();
            int shotFrame = Time.frameCount;
            Expect.Equal(5, player.ammo, name + ": one shot");
            Expect.Equal(1, ((DamageProbe)target.GetComponent(typeof(DamageProbe))).hits, name + ": the damage message");
            GameObject impact = GameObject.Find(impactTag ? "Tagged Impact(Clone)" : "Impact(Clone)");
            Expect.True(impact != null, name + ": the impact");
            if (impact != null)
            {
                Expect.Near(new Vector3(0.0f, 1.85f, 19.5f), impact.transform.position, 0.1f, name + ": at the hit point");
                Expect.Near(Quaternion.FromToRotation(Vector3.up, -Vector3.forward), impact.transform.rotation, 1e-3f,
                            name + ": up along the normal");
            }
            Expect.True(GameObject.Find(impactTag ? "Impact(Clone)" : "Tagged Impact(Clone)") == null, name + ": not the other impact");
            Expect.True(FirstPersonTestHooks.ClipOf(player.weaponAudio) == player.shotSound, name + ": the shot sound");
            Expect.True(FirstPersonTestHooks.IsPlaying(player.weaponAudio), name + ": playing");
            Expect.Equal(shotFrame, player.muzzleFlash.shownFrame, name + ": the flash's frame");
            Expect.True(FirstPersonTestHooks.IsEnabled(player.muzzleFlash), name + ": the flash triggered");

            FirstPersonTestHooks.Frames(1);
            Expect.True(player.ammoDisplay.texture == pictures[5], name + ": the picture of 5");
            Expect.Equal(5, player.shownAmmo, name + ": shown");
            Expect.False(FirstPersonTestHooks.IsEnabled(player.muzzleFlash.flashRenderer), name + ": the flash hidden the frame after");
            Expect.False(FirstPersonTestHooks.IsEnabled(player.muzzleFlash), name + ": the flash idle");
        }
    }

    // Firing with 0 shots left plays the empty sound once and reloads for
    // (6 - 0) x 0.4 = 2.4 s (77 frames: 2.40625 s); triggers during the
    // reload do nothing.
    public static void AnEmptyClipReloadsForItsTime()
    {
        int[] shotsLeft = { 0, 3 };
        foreach (int left in shotsLeft)
        {
            ShooterPlayer player = TouchPlayer();
            player.ammo = left;
            if (left > 0)
            {
                // A partial clip: the reload is started directly.
                player.StartCoroutine_Auto(player.Reload());
            }
            else
            {
                // The empty sound starts, and the reload's first step, which
                // gives the source the reload clip, stops it again at once.
                player.Fire();
                Expect.Equal(0, FirstPersonTestHooks.OneShotCount(player.weaponAudio), "empty: the empty sound cut");
            }
            string name = left + " left";
            int frames = (int)((6 - left) * 0.4f * 32.0f);
            Expect.Equal(1, player.reloading, name + ": reloading");
            Expect.True(FirstPersonTestHooks.ClipOf(player.weaponAudio) == player.reloadSound, name + ": the reload sound");
            player.lastShotTime = -10.0f;
            player.Fire();
            Expect.Equal(left, player.ammo, name + ": a trigger during the reload does nothing");
            FirstPersonTestHooks.Frames(frames);
            Expect.Equal(1, player.reloading, name + ": still reloading after " + frames + " frames");
            FirstPersonTestHooks.Frames(1);
            Expect.Equal(0, player.reloading, name + ": done");
            Expect.Equal(6, player.ammo, name + ": a full clip");
            Expect.False(FirstPersonTestHooks.IsPlaying(player.weaponAudio), name + ": the reload sound stopped");
        }
    }

    public static void AFullClipIsNotReloaded()
    {
        ShooterPlayer player = TouchPlayer();
        player.StartCoroutine_Auto(player.Reload());
        Expect.Equal(0, player.reloading, "nothing to reload");
    }
}

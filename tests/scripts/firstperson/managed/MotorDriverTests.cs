using System;
using VeltoEngine;

// The character motor on a fixed step of 1/32 s (its step runs once per
// frame, in the fixed step): speeds and acceleration on flat ground, the
// elliptic top speed, the slope factor, jumps, the look and its pitch
// limits, walking off an edge, riding a moving platform, control switched
// off, and the two guards: no step on a stopped clock, no endless lift from
// a jump without speed.
public static class MotorDriverTests
{
    // A character of height 2 and radius 0.4 standing at (x, 0, z) on a
    // floor 200 units square (its top at y = 0), with a camera pivot.
    static MotorDriver Character(Vector3 feet)
    {
        GameObject body = new GameObject("Character");
        body.transform.position = feet + new Vector3(0.0f, 1.05f, 0.0f);
        CharacterController controller = (CharacterController)body.AddComponent("CharacterController");
        controller.radius = 0.4f;
        controller.height = 2.0f;
        body.AddComponent(typeof(MotorMessageProbe));
        MotorDriver motor = (MotorDriver)body.AddComponent(typeof(MotorDriver));
        GameObject eye = new GameObject("Eye");
        eye.transform.parent = body.transform;
        eye.transform.localPosition = new Vector3(0.0f, 0.8f, 0.0f);
        motor.look.pitchTransform = eye.transform;
        return motor;
    }

    static MotorDriver OnFlatGround()
    {
        FirstPersonTestHooks.ClearScene();
        FirstPersonTestHooks.Box("Floor", new Vector3(0.0f, -0.5f, 0.0f), new Vector3(200.0f, 1.0f, 200.0f));
        MotorDriver motor = Character(Vector3.zero);
        FirstPersonTestHooks.Frames(4);
        return motor;
    }

    static float HorizontalSpeed(MotorDriver motor)
    {
        return new Vector3(motor.movement.velocity.x, 0.0f, motor.movement.velocity.z).magnitude;
    }

    struct SpeedCase
    {
        public string name;
        public Vector3 input;
        public float backSpeed;
        public int frames;
        public float speed;
        public float tolerance;
    }

    // Acceleration 30 per second: 0.9375 a frame, so 10 frames give 9.375
    // and the 11th (1/3 s) reaches the top speed. On the way the controller's
    // contact with the floor takes a little off the measured speed.
    public static void FullInputReachesTheTopSpeedAfterAThirdOfASecond()
    {
        SpeedCase[] cases =
        {
            new SpeedCase { name = "forward, 10 frames", input = Vector3.forward, backSpeed = 10.0f, frames = 10, speed = 9.375f, tolerance = 0.2f },
            new SpeedCase { name = "forward, 11 frames", input = Vector3.forward, backSpeed = 10.0f, frames = 11, speed = 10.0f },
            new SpeedCase { name = "forward, 40 frames", input = Vector3.forward, backSpeed = 10.0f, frames = 40, speed = 10.0f },
            new SpeedCase { name = "sideways", input = Vector3.right, backSpeed = 10.0f, frames = 11, speed = 10.0f },
            new SpeedCase { name = "back", input = -Vector3.forward, backSpeed = 10.0f, frames = 11, speed = 10.0f },
            new SpeedCase { name = "back at 5", input = -Vector3.forward, backSpeed = 5.0f, frames = 11, speed = 5.0f },
            new SpeedCase { name = "back at 5, 5 frames", input = -Vector3.forward, backSpeed = 5.0f, frames = 5, speed = 4.6875f, tolerance = 0.2f },
            new SpeedCase { name = "half input", input = Vector3.forward * 0.5f, backSpeed = 10.0f, frames = 30, speed = 5.0f },
            new SpeedCase { name = "no input", input = Vector3.zero, backSpeed = 10.0f, frames = 30, speed = 0.0f },
        };
        foreach (SpeedCase c in cases)
        {
            MotorDriver motor = OnFlatGround();
            motor.movement.backSpeed = c.backSpeed;
            motor.moveInput = c.input;
            FirstPersonTestHooks.Frames(c.frames);
            Expect.Near(c.speed, HorizontalSpeed(motor), Mathf.Max(c.tolerance, 0.01f), c.name + ": speed");
            Expect.True(motor.onGround, c.name + ": on the ground");
            Expect.Near(0.0f, motor.movement.velocity.y, 0.001f, c.name + ": no vertical speed");
        }
    }

    struct EllipseCase
    {
        public Vector3 direction;
        public float forward, side, back;
        public float speed;
    }

    public static void TheTopSpeedLiesOnAnEllipse()
    {
        float diagonal = new Vector3(0.5f, 0.0f, 0.5f / 2.0f).normalized.x;   // x of (1, 0, 1 / k), k = 2
        EllipseCase[] cases =
        {
            new EllipseCase { direction = Vector3.zero, forward = 10, side = 10, back = 10, speed = 0.0f },
            new EllipseCase { direction = Vector3.forward, forward = 12, side = 6, back = 3, speed = 12.0f },
            new EllipseCase { direction = Vector3.right, forward = 12, side = 6, back = 3, speed = 6.0f },
            new EllipseCase { direction = -Vector3.forward, forward = 12, side = 6, back = 3, speed = 3.0f },
            new EllipseCase { direction = new Vector3(0.5f, 0.0f, 0.5f), forward = 12, side = 6, back = 3,
                              speed = new Vector3(diagonal, 0.0f, Mathf.Sqrt(1.0f - diagonal * diagonal) * 2.0f).magnitude * 6.0f },
            new EllipseCase { direction = new Vector3(0.0f, 0.0f, 0.3f), forward = 10, side = 10, back = 10, speed = 10.0f },
        };
        MotorDriver motor = OnFlatGround();
        foreach (EllipseCase c in cases)
        {
            motor.movement.forwardSpeed = c.forward;
            motor.movement.sideSpeed = c.side;
            motor.movement.backSpeed = c.back;
            Expect.Near(c.speed, motor.MaxSpeedForDirection(c.direction), 1e-4f, "top speed along " + c.direction);
        }
    }

    // The default curve through (-90, 1), (0, 1) and (90, 0) with flat tangents.
    public static void TheSlopeFactorHalvesTheSpeedAt45Degrees()
    {
        float[,] cases = { { -90.0f, 1.0f }, { -45.0f, 1.0f }, { 0.0f, 1.0f }, { 45.0f, 0.5f }, { 90.0f, 0.0f } };
        MotorDriver motor = OnFlatGround();
        for (int i = 0; i < cases.GetLength(0); ++i)
            Expect.Near(cases[i, 1], motor.movement.slopeSpeedCurve.Evaluate(cases[i, 0]), 1e-4f,
                        "factor at " + cases[i, 0] + " degrees");

        // Motion rising at 45 degrees asks for half the speed, level and
        // falling motion for all of it (acceleration without limit here).
        float[,] motions = { { 1.0f, 5.0f }, { 0.0f, 10.0f }, { -1.0f, 10.0f } };
        motor.movement.groundAcceleration = 1.0e6f;
        motor.moveInput = Vector3.forward;
        for (int i = 0; i < motions.GetLength(0); ++i)
        {
            motor.movement.velocity = new Vector3(0.0f, motions[i, 0], 1.0f);
            motor.floorNormal = Vector3.up;
            motor.onGround = true;
            Vector3 velocity = motor.ApplyInputAcceleration(Vector3.zero);
            Expect.Near(motions[i, 1], velocity.magnitude, 1e-3f, "speed asked with rise " + motions[i, 0]);
        }
    }

    public static void JumpSpeedAndHeight()
    {
        MotorDriver motor = OnFlatGround();
        float[,] speeds = { { 1.0f, 10.0f, 4.472136f }, { 5.1f, 10.0f, 10.099505f }, { 0.0f, 10.0f, 0.0f }, { 1.0f, 0.0f, 0.0f } };
        for (int i = 0; i < speeds.GetLength(0); ++i)
        {
            motor.movement.gravity = speeds[i, 1];
            Expect.Near(speeds[i, 2], motor.JumpSpeedForHeight(speeds[i, 0]), 1e-4f,
                        "jump speed for " + speeds[i, 0] + " at gravity " + speeds[i, 1]);
        }

        // Held: about minHeight + holdHeight; released at once: about minHeight.
        int[] holdFrames = { 1, 200 };
        float[] peaks = { 1.0f, 5.1f };
        for (int i = 0; i < holdFrames.Length; ++i)
        {
            motor = OnFlatGround();
            MotorMessageProbe probe = (MotorMessageProbe)motor.GetComponent(typeof(MotorMessageProbe));
            float ground = motor.transform.position.y;
            float peak = ground;
            motor.jumpInput = true;
            for (int frame = 0; frame < 200; ++frame)
            {
                if (frame == holdFrames[i])
                    motor.jumpInput = false;
                FirstPersonTestHooks.Frames(1);
                peak = Mathf.Max(peak, motor.transform.position.y);
            }
            string name = "jump held for " + holdFrames[i] + " frames";
            Expect.Near(peaks[i], peak - ground, 0.2f, name + ": height");
            Expect.Equal(1, probe.jump, name + ": one jump message");
            Expect.Equal(1, probe.landing, name + ": one landing message");
            Expect.True(motor.onGround && !motor.IsAirborneFromJump(), name + ": landed");
        }
    }

    // A jump of no speed (minimum height 0) has no time of lift: held, it
    // does not cancel gravity, and the character touches the floor again
    // (and, the input still held, hops on the spot).
    public static void AJumpWithoutSpeedDoesNotFloat()
    {
        MotorDriver motor = OnFlatGround();
        MotorMessageProbe probe = (MotorMessageProbe)motor.GetComponent(typeof(MotorMessageProbe));
        float ground = motor.transform.position.y;
        motor.jumping.minHeight = 0.0f;
        motor.jumpInput = true;
        FirstPersonTestHooks.Frames(1);
        Expect.Equal(1, probe.jump, "the jump started");
        FirstPersonTestHooks.Frames(6);
        Expect.True(probe.landing >= 1, "back on the floor");
        Expect.Near(ground, motor.transform.position.y, 0.05f, "no lift");
        Expect.False(float.IsNaN(motor.movement.velocity.y), "a number");
    }

    struct JumpTimingCase
    {
        public float pressBefore;
        public bool jumps;
    }

    // A press up to 0.2 s before touching down counts.
    public static void APressShortlyBeforeLandingJumps()
    {
        JumpTimingCase[] cases = { new JumpTimingCase { pressBefore = 0.15f, jumps = true },
                                   new JumpTimingCase { pressBefore = 0.25f, jumps = false } };
        foreach (JumpTimingCase c in cases)
        {
            MotorDriver motor = OnFlatGround();
            MotorMessageProbe probe = (MotorMessageProbe)motor.GetComponent(typeof(MotorMessageProbe));
            motor.SetVelocity(new Vector3(0.0f, 5.0f, 0.0f));
            // Up at 5 and down again under gravity 10: airborne for about 1 s.
            int airFrames = 0;
            while (!motor.onGround && airFrames < 100)
            {
                FirstPersonTestHooks.Frames(1);
                airFrames += 1;
            }
            motor = OnFlatGround();
            probe = (MotorMessageProbe)motor.GetComponent(typeof(MotorMessageProbe));
            motor.SetVelocity(new Vector3(0.0f, 5.0f, 0.0f));
            int pressFrame = airFrames - (int)Mathf.Round(c.pressBefore * 32.0f);
            for (int frame = 0; frame < airFrames + 4; ++frame)
            {
                if (frame == pressFrame)
                    motor.jumpInput = true;
                FirstPersonTestHooks.Frames(1);
            }
            string name = "pressed " + c.pressBefore + " s before landing";
            Expect.Equal(1, probe.externalVelocity, name + ": the external-velocity message");
            Expect.Equal(c.jumps ? 1 : 0, probe.jump, name + ": jumps");
        }
    }

    struct LookCase
    {
        public string name;
        public Vector2 input;
        public int frames;
        public float pitch;
        public float yaw;
    }

    public static void LookTurnsTheCharacterAndTiltsThePivotWithinItsLimits()
    {
        LookCase[] cases =
        {
            new LookCase { name = "up 3", input = new Vector2(0.0f, 1.0f), frames = 3, pitch = 45.0f, yaw = 0.0f },
            new LookCase { name = "up 4", input = new Vector2(0.0f, 1.0f), frames = 4, pitch = 60.0f, yaw = 0.0f },
            new LookCase { name = "up 10", input = new Vector2(0.0f, 1.0f), frames = 10, pitch = 60.0f, yaw = 0.0f },
            new LookCase { name = "down 10", input = new Vector2(0.0f, -1.0f), frames = 10, pitch = -60.0f, yaw = 0.0f },
            new LookCase { name = "right 2", input = new Vector2(1.0f, 0.0f), frames = 2, pitch = 0.0f, yaw = 30.0f },
            new LookCase { name = "left 1", input = new Vector2(-1.0f, 0.0f), frames = 1, pitch = 0.0f, yaw = -15.0f },
        };
        foreach (LookCase c in cases)
        {
            MotorDriver motor = OnFlatGround();
            motor.lookInput = c.input;
            FirstPersonTestHooks.Frames(c.frames);
            Expect.Near(c.pitch, motor.look.pitch, 1e-3f, c.name + ": pitch");
            Expect.Near(Quaternion.AngleAxis(-c.pitch, Vector3.right), motor.look.pitchTransform.localRotation, 1e-4f,
                        c.name + ": the pivot's local rotation");
            Expect.Near(Quaternion.AngleAxis(c.yaw, Vector3.up), motor.transform.rotation, 1e-4f, c.name + ": yaw");
        }
    }

    public static void WalkingOffAnEdgeLeavesTheGroundOnce()
    {
        FirstPersonTestHooks.ClearScene();
        FirstPersonTestHooks.Box("Ledge", new Vector3(0.0f, -0.5f, 0.0f), new Vector3(4.0f, 1.0f, 4.0f));
        FirstPersonTestHooks.Box("Pit", new Vector3(0.0f, -10.5f, 0.0f), new Vector3(200.0f, 1.0f, 200.0f));
        MotorDriver motor = Character(Vector3.zero);
        MotorMessageProbe probe = (MotorMessageProbe)motor.GetComponent(typeof(MotorMessageProbe));
        FirstPersonTestHooks.Frames(2);
        motor.moveInput = Vector3.right;
        bool left = false;
        for (int frame = 0; frame < 60 && !left; ++frame)
        {
            float before = motor.transform.position.y;
            FirstPersonTestHooks.Frames(1);
            if (!motor.onGround)
            {
                left = true;
                Expect.True(motor.transform.position.y >= before - 0.05f, "moved back up by the push-down");
            }
        }
        Expect.True(left, "left the ledge");
        FirstPersonTestHooks.Frames(80);
        Expect.Equal(1, probe.leaveGround, "one leave-ground message");
        Expect.Equal(1, probe.landing, "landed once below");
        Expect.Near(-10.0f, motor.transform.position.y - 1.0f, 0.15f, "on the lower floor");
    }

    public static void StandingStillStaysOnTheGround()
    {
        MotorDriver motor = OnFlatGround();
        Vector3 start = motor.transform.position;
        FirstPersonTestHooks.Frames(30);
        Expect.True(motor.onGround, "on the ground");
        Expect.Near(Vector3.zero, motor.movement.velocity, 1e-3f, "no velocity");
        Expect.Near(start, motor.transform.position, 0.02f, "in place");
        Expect.Near(Vector3.up, motor.floorNormal, 1e-3f, "the floor below");
    }

    struct ControlCase
    {
        public string name;
        public bool control;
        public bool moves;
        public bool jumps;
    }

    public static void ControlSwitchedOffZeroesTheInputAndRefusesJumps()
    {
        ControlCase[] cases = { new ControlCase { name = "control on", control = true, moves = true, jumps = true },
                                new ControlCase { name = "control off", control = false, moves = false, jumps = false } };
        foreach (ControlCase c in cases)
        {
            MotorDriver motor = OnFlatGround();
            MotorMessageProbe probe = (MotorMessageProbe)motor.GetComponent(typeof(MotorMessageProbe));
            motor.SetControlEnabled(c.control);
            motor.moveInput = Vector3.forward;
            FirstPersonTestHooks.Frames(10);
            Expect.Equal(c.moves, HorizontalSpeed(motor) > 1.0f, c.name + ": moves");
            Expect.Equal(c.moves, motor.GetMoveInput() != Vector3.zero, c.name + ": keeps the input");
            motor.jumpInput = true;
            FirstPersonTestHooks.Frames(2);
            Expect.Equal(c.jumps ? 1 : 0, probe.jump, c.name + ": jumps");

            // In the air without control the velocity is kept.
            motor = OnFlatGround();
            motor.SetVelocity(new Vector3(3.0f, 4.0f, 0.0f));
            motor.SetControlEnabled(c.control);
            motor.moveInput = -Vector3.right;
            FirstPersonTestHooks.Frames(3);
            Expect.Equal(!c.control, Mathf.Abs(motor.movement.velocity.x - 3.0f) < 1e-3f,
                         c.name + ": air velocity kept");
        }
    }

    struct PlatformCase
    {
        public string name;
        public Vector3 velocity;
        public float yawSpeed;
        public PlatformTransferMode mode;
    }

    // A character standing on a platform moved every fixed step goes where
    // the platform takes it, turns with it, and measures its velocity.
    public static void ARiderFollowsItsPlatform()
    {
        PlatformCase[] cases =
        {
            new PlatformCase { name = "sliding platform", velocity = new Vector3(2.0f, 0.0f, 0.0f), yawSpeed = 0.0f,
                               mode = PlatformTransferMode.TransferAlways },
            new PlatformCase { name = "rising platform", velocity = new Vector3(0.0f, 1.0f, 0.0f), yawSpeed = 0.0f,
                               mode = PlatformTransferMode.TransferAlways },
            new PlatformCase { name = "turning platform", velocity = Vector3.zero, yawSpeed = 45.0f,
                               mode = PlatformTransferMode.NoTransfer },
        };
        foreach (PlatformCase c in cases)
        {
            FirstPersonTestHooks.ClearScene();
            GameObject deck = FirstPersonTestHooks.Box("Platform", new Vector3(0.0f, -0.5f, 0.0f), new Vector3(8.0f, 1.0f, 8.0f));
            MotorDriver motor = Character(new Vector3(1.0f, 0.0f, 0.0f));
            motor.platform.transferMode = c.mode;
            FirstPersonTestHooks.Frames(4);
            Expect.True(motor.platform.currentPlatform == deck.transform, c.name + ": boarded");

            PlatformMover mover = (PlatformMover)deck.AddComponent(typeof(PlatformMover));
            mover.velocity = c.velocity;
            mover.yawSpeed = c.yawSpeed;
            Vector3 start = motor.transform.position;
            FirstPersonTestHooks.Frames(32);
            Quaternion turn = Quaternion.AngleAxis(c.yawSpeed, Vector3.up);
            Vector3 expected = turn * new Vector3(1.0f, 0.0f, 0.0f) + new Vector3(0.0f, start.y, 0.0f) + c.velocity;
            Expect.Near(expected, motor.transform.position, 0.1f, c.name + ": carried along");
            // The mover and the motor share the fixed step in either order: one step's turn apart.
            Expect.True(Quaternion.Angle(turn, motor.transform.rotation) <= c.yawSpeed / 32.0f + 0.1f,
                        c.name + ": turned along");
            Expect.True(motor.onGround, c.name + ": still on the platform");
            if (c.yawSpeed == 0.0f)
                Expect.Near(c.velocity, motor.platform.platformVelocity, 0.05f, c.name + ": the platform's velocity");
        }
    }

    // On a stopped clock a step outside the fixed update has no frame time:
    // it is skipped instead of dividing the distance moved by zero.
    public static void AStepOnAStoppedClockChangesNothing()
    {
        float[] scales = { 0.0f, 1.0f };
        foreach (float scale in scales)
        {
            MotorDriver motor = OnFlatGround();
            motor.stepInFixedUpdate = false;
            motor.moveInput = Vector3.forward;
            Vector3 start = motor.transform.position;
            FirstPersonTestHooks.SetTimeScale(scale);
            FirstPersonTestHooks.Frames(5);
            FirstPersonTestHooks.SetTimeScale(1.0f);
            Vector3 v = motor.movement.velocity;
            string name = "time scale " + scale;
            Expect.False(float.IsNaN(v.x) || float.IsNaN(v.y) || float.IsNaN(v.z), name + ": velocity is a number");
            Expect.Equal(scale > 0.0f, (motor.transform.position - start).magnitude > 0.1f, name + ": moved");
            Expect.True(motor.onGround, name + ": on the ground");
        }
    }
}

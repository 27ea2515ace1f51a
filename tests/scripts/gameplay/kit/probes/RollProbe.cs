using System.Collections;
using VeltoEngine;

// Checks the roll level's kit scripts against their rules, with probe objects
// of its own (probe-roll.scene) beside the level's: the tilt roller's turns,
// the angle clamp's table, the lifetime destroyer's last frame, the timed
// emitter's switches, the UV scroller's offsets, the dolly's obstacle test,
// the oblique projection, the side camera's depth and, with the time scale at
// 0, the real-time wait. Quits when done.
public class RollProbe : MonoBehaviour
{
    public TiltRoller probeBall;
    public TiltRoller flatBall;
    public TiltRoller ball;
    public LocalAngleClamp clampY;
    public LocalAngleClamp clampSnap;
    public GameObject crate;
    public GameObject crateAtOnce;
    public TimedEmitter emitter;
    public TimedEmitter fountain;
    public UvScroller band;
    public CameraDolly dolly;
    public GameObject screen;
    public Transform sideCamera;
    public SkinnedSlider slider;
    public ObliqueClipCamera oblique;

    int m_Frames;
    int m_CrateFrames;
    float m_CrateRemaining = 2.0f;
    int m_CrateLastFrame;
    int m_CrateAtOnceFrames;
    float m_Elapsed;
    bool m_BandChecked;
    bool m_BandHeld = true;
    bool m_EmitterHeld = true;
    bool m_EmitterWasOn;
    bool m_EmitterStopped;
    bool m_SideDepthHeld = true;
    float m_SliderValue;
    int m_StartFrame;
    bool m_RowsDone;
    bool m_Waiting;

    IEnumerator Start()
    {
        m_SliderValue = slider.value;
        m_StartFrame = Time.frameCount;
        // Every script of the level has started.
        yield return null;
        KitLog.Check("tilt push face up", ball.pushDirection == Vector3.zero, KitLog.Vector(ball.pushDirection));
        string look = fountain.renderer.material.name;
        KitLog.Check("fountain wears one of its two looks",
                     look.StartsWith(fountain.materialA.name) || look.StartsWith(fountain.materialB.name), look);
        IEnumerator rows = TiltRows();
        while (rows.MoveNext())
            yield return rows.Current;
        rows = ClampRows();
        while (rows.MoveNext())
            yield return rows.Current;
        rows = DollyRows();
        while (rows.MoveNext())
            yield return rows.Current;
        ObliqueRows();
        m_RowsDone = true;
        while (Time.frameCount < 60)
            yield return null;
        Vector3 tilt = Input.acceleration;
        KitLog.Check("tilt push follows the accelerometer",
                     ball.pushDirection == new Vector3(-tilt.y, 0.0f, tilt.x) && tilt != new Vector3(0.0f, 0.0f, -1.0f),
                     KitLog.Vector(ball.pushDirection) + " for " + KitLog.Vector(tilt));
    }

    // Moves the ball by the offset and gives the turn its spin step made.
    IEnumerator Roll(TiltRoller roller, Vector3 offset, Quaternion[] turn)
    {
        Quaternion before = roller.transform.rotation;
        roller.transform.position = roller.transform.position + offset;
        yield return null;
        turn[0] = roller.transform.rotation * Quaternion.Inverse(before);
    }

    IEnumerator TiltRows()
    {
        KitLog.Near("tilt circumference of radius 0.5", probeBall.rollCircumference, 3.1415927f, 0.00001f);
        float quarter = probeBall.rollCircumference / 4.0f;
        Quaternion[] turn = new Quaternion[1];
        IEnumerator roll = Roll(probeBall, new Vector3(quarter, 0.0f, 0.0f), turn);
        while (roll.MoveNext())
            yield return roll.Current;
        KitLog.Near("tilt quarter along x turns -90 about z",
                    Quaternion.Angle(turn[0], Quaternion.AngleAxis(-90.0f, Vector3.forward)), 0.0f, 0.05f);
        roll = Roll(probeBall, new Vector3(0.0f, 0.0f, quarter), turn);
        while (roll.MoveNext())
            yield return roll.Current;
        KitLog.Near("tilt quarter along z turns 90 about x",
                    Quaternion.Angle(turn[0], Quaternion.AngleAxis(90.0f, Vector3.right)), 0.0f, 0.05f);
        roll = Roll(probeBall, new Vector3(-4.0f * quarter, 0.0f, 0.0f), turn);
        while (roll.MoveNext())
            yield return roll.Current;
        KitLog.Near("tilt circumference back along x turns once", Quaternion.Angle(turn[0], Quaternion.identity), 0.0f,
                    0.05f);

        KitLog.Near("tilt circumference of no width", flatBall.rollCircumference, 0.0f, 0.0f);
        roll = Roll(flatBall, new Vector3(1.0f, 0.0f, 1.0f), turn);
        while (roll.MoveNext())
            yield return roll.Current;
        Quaternion after = flatBall.transform.rotation;
        KitLog.Check("tilt of no width moves without turning",
                     !float.IsNaN(after.x) && Quaternion.Angle(turn[0], Quaternion.identity) < 0.001f,
                     "rotation " + after.x + " " + after.y + " " + after.z + " " + after.w);
    }

    static float AngleBetween(float a, float b)
    {
        float d = (a - b) % 360.0f;
        if (d > 180.0f)
            d -= 360.0f;
        if (d < -180.0f)
            d += 360.0f;
        return Mathf.Abs(d);
    }

    // The angle the clamp leaves after one frame from the set angle.
    IEnumerator ClampRow(LocalAngleClamp clamp, string name, float set, float expected)
    {
        Vector3 angles = clamp.transform.localEulerAngles;
        angles[(int)clamp.clampAxis] = set;
        clamp.transform.localEulerAngles = angles;
        yield return null;
        float actual = clamp.transform.localEulerAngles[(int)clamp.clampAxis];
        KitLog.Check(name, AngleBetween(actual, expected) < 0.01f,
                     "got " + KitLog.Number(actual) + ", expected " + KitLog.Number(expected));
    }

    IEnumerator ClampRows()
    {
        KitLog.Near("clamp range", clampY.range, 60.0f, 0.0f);
        // Start 30, limits -20..40: 10 to 70.
        float[] table = {
            80.0f, 70.0f,    // beyond the upper limit: back to it
            0.0f, 10.0f,     // below the lower limit: up to it
            50.0f, 50.0f,    // inside: untouched
            345.0f, 10.0f,   // past the lower limit the other way round
            10.0f, 10.0f,    // on a limit: untouched
            140.0f, 70.0f,   // nearer the upper limit
        };
        for (int i = 0; i < table.Length; i += 2) {
            IEnumerator row = ClampRow(clampY, "clamp y " + table[i] + " -> " + table[i + 1], table[i], table[i + 1]);
            while (row.MoveNext())
                yield return row.Current;
        }
        // Start 15 about z, limits 0..0: any other angle snaps back.
        IEnumerator snap = ClampRow(clampSnap, "clamp snap 20 -> 15", 20.0f, 15.0f);
        while (snap.MoveNext())
            yield return snap.Current;
        snap = ClampRow(clampSnap, "clamp snap 15 stays", 15.0f, 15.0f);
        while (snap.MoveNext())
            yield return snap.Current;
    }

    // The probe dolly looks along +z at its origin 20 units ahead; the screen
    // stands between them, 6 units ahead of the rest place.
    IEnumerator DollyRows()
    {
        dolly.zoom = 12.0f;
        yield return null;
        KitLog.Near("dolly zoom clamped to its maximum", dolly.zoom, 10.0f, 0.0f);
        dolly.zoom = 0.0f;
        float settle = Time.time;
        while (Time.time < settle + 1.5f)
            yield return null;
        KitLog.Near("dolly settles at its zoom", dolly.currentZoom, 0.0f, 0.01f);
        // The screen comes in on a layer the test ignores, then turns solid.
        screen.layer = 2;
        screen.active = true;
        yield return null;
        int[] layers = { 8, 2 };
        for (int i = 0; i < layers.Length; i++) {
            screen.layer = 0;
            yield return null;
            float jumped = dolly.currentZoom;
            KitLog.Check("dolly jumps in front of a wall in the same frame",
                         Mathf.Abs(jumped - 7.1f) < 0.01f && dolly.targetZoom == jumped,
                         "current " + KitLog.Number(jumped) + ", target " + KitLog.Number(dolly.targetZoom));
            screen.layer = layers[i];
            yield return null;
            KitLog.Check("dolly looks through layer " + layers[i],
                         dolly.targetZoom == 0.0f && dolly.currentZoom < jumped && dolly.currentZoom > jumped - 1.0f,
                         "current " + KitLog.Number(dolly.currentZoom) + ", target " + KitLog.Number(dolly.targetZoom));
            settle = Time.time;
            while (Time.time < settle + 1.5f)
                yield return null;
        }
        // The wall comes back, then goes: the camera eases back out.
        screen.layer = 0;
        yield return null;
        screen.active = false;
        float start = Time.time;
        while (Time.time < start + dolly.seekTime)
            yield return null;
        // A critically damped return: about 60 % of the way in one seek time.
        KitLog.Check("dolly eases back over its seek time", dolly.currentZoom > 0.5f && dolly.currentZoom < 4.5f,
                     "current " + KitLog.Number(dolly.currentZoom));
        while (Time.time < start + 6.0f * dolly.seekTime)
            yield return null;
        KitLog.Near("dolly back at its zoom", dolly.currentZoom, 0.0f, 0.05f);
    }

    static Matrix4x4 Perspective(float fieldOfView, float aspect, float near, float far)
    {
        float f = 1.0f / Mathf.Tan(fieldOfView * 0.5f * 0.0174532924f);
        Matrix4x4 m = Matrix4x4.zero;
        m[0, 0] = f / aspect;
        m[1, 1] = f;
        m[2, 2] = (far + near) / (near - far);
        m[2, 3] = 2.0f * far * near / (near - far);
        m[3, 2] = -1.0f;
        return m;
    }

    void ObliqueRows()
    {
        // fov, aspect, near, far
        float[] table = {
            60.0f, 1.5f, 0.3f, 1000.0f,
            45.0f, 1.0f, 1.0f, 100.0f,
            90.0f, 0.75f, 0.01f, 50.0f,
        };
        for (int i = 0; i < table.Length; i += 4) {
            float near = table[i + 2];
            Matrix4x4 m = Perspective(table[i], table[i + 1], near, table[i + 3]);
            Matrix4x4 oblique = this.oblique.MakeObliqueProjection(m, new Vector4(0.0f, 0.0f, -1.0f, -near));
            float worst = 0.0f;
            for (int e = 0; e < 16; e++)
                worst = Mathf.Max(worst, Mathf.Abs(oblique[e] - m[e]) / Mathf.Max(1.0f, Mathf.Abs(m[e])));
            KitLog.Check("oblique with the near plane keeps the matrix (near " + near + ")", worst < 0.0001f,
                         "relative difference " + worst);
        }

        // The plane 2 units below a camera at the origin, world down as its
        // normal: what lies below it stays, what lies above is cut.
        Matrix4x4 p = this.oblique.MakeObliqueProjection(Perspective(60.0f, 1.5f, 0.3f, 1000.0f),
                                                         new Vector4(0.0f, -1.0f, 0.0f, -2.0f));
        Vector4 below = p * new Vector4(0.0f, -3.0f, -10.0f, 1.0f);
        Vector4 above = p * new Vector4(0.0f, -1.0f, -10.0f, 1.0f);
        Vector4 onPlane = p * new Vector4(0.0f, -2.0f, -10.0f, 1.0f);
        KitLog.Check("oblique keeps what lies below the plane", below.z > -below.w && below.z < below.w,
                     "z " + below.z + ", w " + below.w);
        KitLog.Check("oblique cuts what lies above the plane", above.z < -above.w, "z " + above.z + ", w " + above.w);
        KitLog.Check("oblique puts the plane on the near plane", Mathf.Abs(onPlane.z + onPlane.w) < 0.001f,
                     "z " + onPlane.z + ", w " + onPlane.w);
    }

    void Update()
    {
        if (crate != null) {
            m_CrateFrames++;
            m_CrateRemaining -= Time.deltaTime;
            if (m_CrateLastFrame == 0 && m_CrateRemaining < 0.0f)
                m_CrateLastFrame = m_CrateFrames;
        }
        if (crateAtOnce != null)
            m_CrateAtOnceFrames++;
    }

    void LateUpdate()
    {
        m_Frames++;
        m_Elapsed += Time.deltaTime;
        WatchLifetimes();
        WatchEmitter();
        WatchBand();
        if (sideCamera.position.z != -12.0f)
            m_SideDepthHeld = false;
        if (slider.value != m_SliderValue) {
            m_SliderValue = slider.value;
        m_StartFrame = Time.frameCount;
            KitLog.Line("slider " + KitLog.Number(m_SliderValue) + " at frame " + Time.frameCount);
        }
        if (!m_Waiting && m_RowsDone && m_EmitterStopped && m_BandChecked && m_Elapsed > 10.5f)
            StartCoroutine_Auto(RealtimeRow());
    }

    void WatchLifetimes()
    {
        if (m_Frames != 80)
            return;
        // Gone after the frame in which its remaining time first dropped below 0.
        KitLog.Line("crate of 2 s lived " + m_CrateFrames + " frames");
        KitLog.Check("lifetime 2 s ends in the frame it runs out", m_CrateLastFrame > 0 && m_CrateFrames == m_CrateLastFrame,
                     m_CrateFrames + " frames, ran out in frame " + m_CrateLastFrame);
        KitLog.Check("lifetime 0 goes in its first frame", m_CrateAtOnceFrames == 1, m_CrateAtOnceFrames + " frames");
    }

    // With the default delays: on from the first frame after start (as the
    // scene set it) until 10 s of game time, then off for good.
    void WatchEmitter()
    {
        bool on = emitter.particleEmitter.emit;
        bool expected = Time.time > emitter.emitStartTime && !(Time.time > emitter.emitStopTime);
        if (on != expected && m_EmitterHeld) {
            m_EmitterHeld = false;
            KitLog.Line("FAIL emitter: emit " + on + " at game time " + KitLog.Number(Time.time));
        }
        if (on && !m_EmitterWasOn)
            KitLog.Check("emitter on in the first frame after its start", Time.frameCount == m_StartFrame + 1,
                         "frame " + Time.frameCount + " after a start in frame " + m_StartFrame);
        if (!on && m_EmitterWasOn) {
            m_EmitterStopped = true;
            float offAfter = Time.time - emitter.emitStartTime;
            KitLog.Check("emitter off once 10 s have passed", offAfter > 10.0f && offAfter <= 10.0f + 1.0f / 30.0f,
                         KitLog.Number(offAfter) + " s after its start");
            KitLog.Check("emitter held its times", m_EmitterHeld && emitter.wasEmitting
                         && emitter.emitStopTime - emitter.emitStartTime == 10.0f, "");
            float startDelay = fountain.emitStartTime - emitter.emitStartTime;
            float stopDelay = fountain.emitStopTime - emitter.emitStartTime;
            KitLog.Check("fountain delays in their ranges", startDelay >= 1.0f && startDelay <= 2.0f && stopDelay >= 8.0f
                         && stopDelay <= 9.0f, KitLog.Number(startDelay) + " " + KitLog.Number(stopDelay));
        }
        m_EmitterWasOn = on;
    }

    void WatchBand()
    {
        if (m_Waiting)
            return;
        Vector2 expected = band.speedA * m_Elapsed;
        if ((band.offsetA - expected).magnitude > 0.0001f || (band.offsetB - expected).magnitude > 0.0001f)
            m_BandHeld = false;
        if (m_BandChecked || m_Elapsed < 10.0f - 0.0001f)
            return;
        m_BandChecked = true;
        KitLog.Line("band after " + KitLog.Number(m_Elapsed) + " s " + KitLog.Vector(band.offsetA) + " "
                    + KitLog.Vector(band.offsetB));
        // (-0.11, 0) after 10 s at the default speed, within the frame past 10 s.
        Vector2 tenSeconds = new Vector2(-0.11f, 0.0f);
        KitLog.Check("band at the default speed after 10 s", (band.offsetA - tenSeconds).magnitude < 0.0004f
                     && (band.offsetB - tenSeconds).magnitude < 0.0004f, "");
        KitLog.Check("band offsets follow the frame time", m_BandHeld, "");
        KitLog.Check("side camera keeps its depth", m_SideDepthHeld, "");
    }

    IEnumerator RealtimeRow()
    {
        m_Waiting = true;
        Time.timeScale = 0.0f;
        float gameTime = Time.time;
        float realTime = Time.realtimeSinceStartup;
        Vector2 offset = band.offsetA;
        IEnumerator wait = RealtimeWait.WaitForRealSeconds(1.5f);
        while (wait.MoveNext())
            yield return wait.Current;
        float waited = Time.realtimeSinceStartup - realTime;
        KitLog.Check("real-time wait ends after 1.5 s with the time scale at 0", waited >= 1.5f && waited < 1.6f,
                     "waited " + KitLog.Number(waited));
        KitLog.Check("game time stands while the time scale is 0", Time.time == gameTime, KitLog.Number(Time.time));
        KitLog.Check("band stands while the time scale is 0", band.offsetA == offset, "");
        Time.timeScale = 1.0f;
        KitLog.Line("done");
        Application.Quit();
    }
}

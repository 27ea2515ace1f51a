using System;
using System.Reflection;
using System.Runtime.CompilerServices;
using VeltoEngine;
using Object = VeltoEngine.Object;

// Native state the physics tests drive (SceneBindingTests.cpp).
public static class PhysicsTestHooks
{
    // Runs fixed steps as the player loop does: fixed behaviours, then physics.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void Step(int count);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern float FixedDeltaTime();

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void SetMass(Rigidbody body, float mass);

    // The box collider's size (all sides).
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void SetBoxSize(Collider box, Vector3 size);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern float HitDistance(ref RaycastHit hit);
}

// Records the physics messages its game object receives.
public class PhysicsProbe : MonoBehaviour
{
    public static Collision lastCollision;
    public static Collider lastTrigger;
    public static ControllerColliderHit lastControllerHit;
    public static ControllerColliderHit lastSideHit;   // the last hit on something too steep to stand on
    public static int controllerHits;

    public static void Reset()
    {
        lastCollision = null;
        lastTrigger = null;
        lastControllerHit = null;
        lastSideHit = null;
        controllerHits = 0;
    }

    void OnCollisionEnter(Collision collision)
    {
        if (lastCollision == null)
            lastCollision = collision;
    }

    void OnTriggerEnter(Collider other)
    {
        lastTrigger = other;
    }

    void OnControllerColliderHit(ControllerColliderHit hit)
    {
        lastControllerHit = hit;
        if (hit.normal.y < 0.5f)
            lastSideHit = hit;
        ++controllerHits;
    }
}

// The physics classes over a physics manager stepped by the tests.
public static class PhysicsTests
{
    private static Collider MakeBox(string name, Vector3 position)
    {
        GameObject gameObject = new GameObject(name);
        gameObject.transform.position = position;
        return (Collider)gameObject.AddComponent("BoxCollider");
    }

    private static Rigidbody MakeBody(string name, Vector3 position)
    {
        Collider box = MakeBox(name, position);
        Rigidbody body = (Rigidbody)box.gameObject.AddComponent("Rigidbody");
        return body;
    }

    // Rays come from the engine only; the tests fill one through its fields.
    private static Ray MakeRay(Vector3 origin, Vector3 direction)
    {
        object ray = new Ray();
        BindingFlags flags = BindingFlags.NonPublic | BindingFlags.Instance;
        typeof(Ray).GetField("m_Origin", flags).SetValue(ray, origin);
        typeof(Ray).GetField("m_Direction", flags).SetValue(ray, direction);
        return (Ray)ray;
    }

    public static void GravityIsTheScenes()
    {
        Expect.Near(new Vector3(0.0f, -9.81f, 0.0f), Physics.gravity, 1e-6f, "gravity");
    }

    public static void EveryRaycastOverloadHitsAndMisses()
    {
        SceneTestHooks.ClearScene();
        Collider target = MakeBox("Target", new Vector3(0.0f, 0.0f, 5.0f));
        Vector3 origin = Vector3.zero;
        Vector3 forward = new Vector3(0.0f, 0.0f, 1.0f);
        Vector3 back = new Vector3(0.0f, 0.0f, -1.0f);
        Ray ray = MakeRay(origin, forward);
        RaycastHit hit;

        Expect.True(Physics.Raycast(origin, forward, out hit, 10.0f, -1), "origin, direction, distance, mask");
        Expect.Near(new Vector3(0.0f, 0.0f, 4.5f), hit.point, 1e-4f, "point");
        Expect.Near(back, hit.normal, 1e-4f, "normal");
        Expect.True(hit.collider == target, "collider");
        Expect.True(hit.transform == target.transform, "transform of the collider");
        Expect.True(hit.rigidbody == null, "no rigidbody");
        Expect.Near(4.5f, PhysicsTestHooks.HitDistance(ref hit), 1e-4f, "distance");
        Expect.False(Physics.Raycast(origin, forward, out hit, 4.0f, -1), "too short");
        Expect.False(Physics.Raycast(origin, forward, out hit, 10.0f, 1 << 8), "layer not in the mask");
        Expect.False(Physics.Raycast(origin, back, out hit, 10.0f, -1), "behind");

        Expect.True(Physics.Raycast(origin, forward, out hit, 10.0f), "origin, direction, distance");
        Expect.False(Physics.Raycast(origin, forward, out hit, 4.0f), "origin, direction, short distance");
        Expect.True(Physics.Raycast(ray, out hit, 10.0f, -1), "ray, distance, mask");
        Expect.False(Physics.Raycast(ray, out hit, 10.0f, 1 << 8), "ray, distance, other mask");
        Expect.True(Physics.Raycast(ray, out hit, 10.0f), "ray, distance");
        Expect.False(Physics.Raycast(ray, out hit, 4.0f), "ray, short distance");
        Expect.True(Physics.Raycast(ray, out hit), "ray without limit");
        Expect.False(Physics.Raycast(MakeRay(origin, back), out hit), "ray away");

        Expect.True(Physics.Linecast(origin, new Vector3(0.0f, 0.0f, 6.0f), out hit, -1), "line through");
        Expect.Near(new Vector3(0.0f, 0.0f, 4.5f), hit.point, 1e-4f, "line point");
        Expect.False(Physics.Linecast(origin, new Vector3(0.0f, 0.0f, 4.0f), out hit, -1), "line short of it");
        Expect.False(Physics.Linecast(origin, new Vector3(0.0f, 0.0f, 6.0f), out hit, 1 << 8), "line, other mask");
    }

    // A wall a script's Start adds and puts in its place (as a loaded level's
    // walls are placed when they are made): the queries find it there before
    // any physics step has run.
    public static void AWallWithoutABodyIsFoundBeforeTheFirstStep()
    {
        SceneTestHooks.ClearScene();
        Vector3 place = new Vector3(20.0f, 0.0f, 5.0f);
        Collider wall = MakeBox("Wall", new Vector3(-20.0f, 0.0f, -5.0f));
        wall.transform.position = place;
        RaycastHit hit;
        Expect.True(Physics.Raycast(new Vector3(20.0f, 0.0f, 0.0f), new Vector3(0.0f, 0.0f, 1.0f), out hit, 10.0f, -1),
                    "ray towards the wall");
        Expect.True(hit.collider == wall, "the wall");
        Collider[] found = Physics.OverlapSphere(place, 1.0f);
        Expect.Equal(1, found.Length, "overlap at the wall");
        Expect.True(found[0] == wall, "the wall overlapped");
    }

    public static void DefaultMasksSkipLayerTwoForRaysOnly()
    {
        SceneTestHooks.ClearScene();
        Collider ignored = MakeBox("Ignored", new Vector3(0.0f, 0.0f, 5.0f));
        ignored.gameObject.layer = 2;
        RaycastHit hit;
        Ray ray = MakeRay(Vector3.zero, new Vector3(0.0f, 0.0f, 1.0f));
        Expect.False(Physics.Raycast(ray, out hit), "ray default mask");
        Expect.False(Physics.Raycast(ray, out hit, 10.0f), "ray and distance default mask");
        Expect.True(Physics.Raycast(ray, out hit, 10.0f, -1), "every layer");
        Expect.Equal(1, Physics.OverlapSphere(new Vector3(0.0f, 0.0f, 5.0f), 1.0f).Length, "overlap sees layer 2");
    }

    public static void DirectionLengthAndDistanceLimits()
    {
        SceneTestHooks.ClearScene();
        Collider target = MakeBox("Target", new Vector3(0.0f, 5.0f, 0.0f));
        RaycastHit hit;
        Expect.True(Physics.Raycast(Vector3.zero, new Vector3(0.0f, 10.0f, 0.0f), out hit, 6.0f, -1), "long direction");
        Expect.Near(new Vector3(0.0f, 4.5f, 0.0f), hit.point, 1e-4f, "normalised");
        Expect.False(Physics.Raycast(Vector3.zero, new Vector3(0.0f, 10.0f, 0.0f), out hit, 4.0f, -1),
                     "the limit is not scaled");
        Expect.True(Physics.Raycast(Vector3.zero, new Vector3(0.0f, 1.0f, 0.0f), out hit, float.PositiveInfinity, -1),
                    "infinite distance");
        Expect.True(hit.collider == target, "hit before the zero cast");

        // The zero direction answers false, clears the collider and leaves the rest.
        Expect.False(Physics.Raycast(Vector3.zero, Vector3.zero, out hit, 10.0f, -1), "zero direction");
        Expect.True(hit.collider == null, "zero direction clears the collider");
        Expect.Near(new Vector3(0.0f, 4.5f, 0.0f), hit.point, 1e-4f, "point kept");
        Expect.Near(4.5f, PhysicsTestHooks.HitDistance(ref hit), 1e-4f, "distance kept");
        Expect.False(Physics.Raycast(Vector3.zero, new Vector3(0.0f, 1e-6f, 0.0f), out hit, 10.0f, -1), "tiny direction");

        Physics.Raycast(Vector3.zero, new Vector3(0.0f, 1.0f, 0.0f), out hit, 10.0f, -1);
        Expect.False(Physics.Linecast(Vector3.one, Vector3.one, out hit, -1), "zero-length line");
        Expect.True(hit.collider == null, "zero-length line clears the collider");

        Vector3 nan = new Vector3(float.NaN, 0.0f, 0.0f);
        Expect.False(Physics.Raycast(nan, new Vector3(0.0f, 1.0f, 0.0f), out hit, 10.0f, -1), "NaN origin");
        Expect.False(Physics.Raycast(Vector3.zero, nan, out hit, 10.0f, -1), "NaN direction");
    }

    public static void OverlapSphereTestsTheRotatedShapeNotItsBounds()
    {
        SceneTestHooks.ClearScene();
        Collider box = MakeBox("Turned", Vector3.zero);
        box.transform.rotation = Quaternion.AngleAxis(45.0f, new Vector3(0.0f, 1.0f, 0.0f));
        // (0.6, 0, 0.6) lies inside the bounds but 0.8485 from the centre along
        // the box's own x axis: 0.3485 beyond its face.
        Vector3 centre = new Vector3(0.6f, 0.0f, 0.6f);
        Collider[] none = Physics.OverlapSphere(centre, 0.3f);
        Expect.True(none != null, "an array, never null");
        Expect.Equal(0, none.Length, "short of the face");
        Collider[] touching = Physics.OverlapSphere(centre, 0.4f);
        Expect.Equal(1, touching.Length, "reaching the face");
        Expect.True(touching[0] == box, "the box");
        Expect.Equal(0, Physics.OverlapSphere(new Vector3(50.0f, 0.0f, 0.0f), 1.0f).Length, "empty space");
    }

    private static void AddForceWithMode(Rigidbody body, Vector3 force, ForceMode mode)
    {
        MethodInfo call = typeof(Rigidbody).GetMethod("INTERNAL_CALL_AddForce", BindingFlags.NonPublic | BindingFlags.Static);
        call.Invoke(null, new object[] {body, force, mode});
    }

    public static void AddForceInEachMode()
    {
        float dt = PhysicsTestHooks.FixedDeltaTime();
        // mode, velocity after one step of a 2 kg body pushed by 10 along x
        object[][] cases = {
            new object[] {ForceMode.Force, 10.0f / 2.0f * dt},
            new object[] {ForceMode.Impulse, 10.0f / 2.0f},
            new object[] {ForceMode.VelocityChange, 10.0f},
            new object[] {ForceMode.Acceleration, 10.0f * dt},
        };
        foreach (object[] row in cases) {
            SceneTestHooks.ClearScene();
            Rigidbody body = MakeBody("Pushed", Vector3.zero);
            body.useGravity = false;
            PhysicsTestHooks.SetMass(body, 2.0f);
            AddForceWithMode(body, new Vector3(10.0f, 0.0f, 0.0f), (ForceMode)row[0]);
            PhysicsTestHooks.Step(1);
            Expect.Near(new Vector3((float)row[1], 0.0f, 0.0f), body.velocity, 1e-3f, row[0].ToString());
        }

        SceneTestHooks.ClearScene();
        Rigidbody plain = MakeBody("Plain", Vector3.zero);
        plain.useGravity = false;
        plain.AddForce(new Vector3(0.0f, 0.0f, 1.0f));
        PhysicsTestHooks.Step(1);
        Expect.Near(new Vector3(0.0f, 0.0f, dt), plain.velocity, 1e-4f, "AddForce is a continuous force");
    }

    public static void ExplosionPushesAwayAndVelocityRoundTrips()
    {
        SceneTestHooks.ClearScene();
        Rigidbody body = MakeBody("Near", new Vector3(2.0f, 0.0f, 0.0f));
        body.useGravity = false;
        body.AddExplosionForce(100.0f, Vector3.zero, 5.0f, 0.0f);
        PhysicsTestHooks.Step(1);
        Vector3 v = body.velocity;
        Expect.True(v.x > 0.0f, "pushed away along x");
        Expect.Near(0.0f, v.y, 1e-4f, "not up");

        body.velocity = new Vector3(1.0f, 2.0f, 3.0f);
        Expect.Same(new Vector3(1.0f, 2.0f, 3.0f), body.velocity, "velocity round trip");
        body.AddForce(new Vector3(float.NaN, 0.0f, 0.0f));
        body.velocity = new Vector3(0.0f, float.PositiveInfinity, 0.0f);
        Expect.Same(new Vector3(1.0f, 2.0f, 3.0f), body.velocity, "non-finite values refused");

        Expect.True(body.GetComponent(typeof(Collider)) is Collider, "collider on the body");
        Collider collider = (Collider)body.GetComponent(typeof(Collider));
        Expect.True(collider.attachedRigidbody == body, "attached rigidbody");
        Collider still = MakeBox("Still", new Vector3(2.0f, 0.0f, 3.0f));
        Expect.Near(new Vector3(2.0f, 0.0f, 3.0f), still.bounds.center, 1e-4f, "bounds centre");
        Expect.Near(new Vector3(0.5f, 0.5f, 0.5f), still.bounds.extents, 1e-4f, "bounds extents");
        Expect.Near(new Vector3(2.5f, 0.0f, 3.0f), still.ClosestPointOnBounds(new Vector3(9.0f, 0.0f, 3.0f)), 1e-4f,
                    "closest point");
        collider.enabled = false;
        Expect.True(collider.attachedRigidbody == null, "a disabled collider has no shape and no body");
    }

    public static void NullAndDestroyedHandlesRaise()
    {
        SceneTestHooks.ClearScene();
        Rigidbody body = MakeBody("Doomed", Vector3.zero);
        Collider collider = (Collider)body.GetComponent(typeof(Collider));
        Object.DestroyImmediate(body.gameObject);
        Expect.Throws<NullReferenceException>(() => body.velocity.ToString(), "destroyed body");
        Expect.Throws<NullReferenceException>(() => body.AddForce(Vector3.one), "destroyed body force");
        Expect.Throws<NullReferenceException>(() => collider.isTrigger = true, "destroyed collider");
        Rigidbody none = null;
        Expect.Throws<NullReferenceException>(() => none.AddForce(Vector3.one), "null body");
        CharacterController noController = null;
        Expect.Throws<NullReferenceException>(() => noController.Move(Vector3.one), "null controller");
    }

    public static void CollisionAndTriggerMessagesCarryTheirRecords()
    {
        SceneTestHooks.ClearScene();
        PhysicsProbe.Reset();
        Collider ground = MakeBox("Ground", new Vector3(0.0f, -0.5f, 0.0f));
        PhysicsTestHooks.SetBoxSize(ground, new Vector3(20.0f, 1.0f, 20.0f));
        Rigidbody crate = MakeBody("Crate", new Vector3(0.0f, 1.0f, 0.0f));
        Collider crateCollider = (Collider)crate.GetComponent(typeof(Collider));
        crate.gameObject.AddComponent(typeof(PhysicsProbe));
        for (int i = 0; i < 100 && PhysicsProbe.lastCollision == null; ++i)
            PhysicsTestHooks.Step(1);
        Collision c = PhysicsProbe.lastCollision;
        Expect.True(c != null, "OnCollisionEnter received a Collision");
        Expect.True(c.collider == ground, "the other collider");
        Expect.True(c.rigidbody == null, "the ground has no rigidbody");
        Expect.True(c.gameObject == ground.gameObject, "the ground's game object");
        Expect.True(c.contacts.Length > 0, "contacts");
        foreach (ContactPoint contact in c.contacts) {
            Expect.True(contact.thisCollider == crateCollider, "this collider");
            Expect.True(contact.otherCollider == ground, "other collider");
            Expect.Near(new Vector3(0.0f, 1.0f, 0.0f), contact.normal, 1e-3f, "normal towards the crate");
            Expect.Near(0.0f, contact.point.y, 0.1f, "point on the ground");
        }

        SceneTestHooks.ClearScene();
        PhysicsProbe.Reset();
        Collider zone = MakeBox("Zone", Vector3.zero);
        zone.isTrigger = true;
        Rigidbody faller = MakeBody("Faller", new Vector3(0.0f, 1.2f, 0.0f));
        faller.gameObject.AddComponent(typeof(PhysicsProbe));
        for (int i = 0; i < 100 && PhysicsProbe.lastTrigger == null; ++i)
            PhysicsTestHooks.Step(1);
        Expect.True(PhysicsProbe.lastTrigger == zone, "OnTriggerEnter received the trigger");
    }

    public static void TheControllerMovesReportsFlagsAndHits()
    {
        SceneTestHooks.ClearScene();
        PhysicsProbe.Reset();
        Collider ground = MakeBox("Ground", new Vector3(0.0f, -0.5f, 0.0f));
        PhysicsTestHooks.SetBoxSize(ground, new Vector3(20.0f, 1.0f, 20.0f));
        Collider wall = MakeBox("Wall", new Vector3(1.5f, 1.0f, 0.0f));
        GameObject walker = new GameObject("Walker");
        walker.transform.position = new Vector3(0.0f, 1.1f, 0.0f);
        CharacterController controller = (CharacterController)walker.AddComponent("CharacterController");
        walker.AddComponent(typeof(PhysicsProbe));
        controller.radius = 0.3f;
        controller.height = 2.0f;
        Expect.Near(0.3f, controller.radius, 1e-6f, "radius");
        Expect.Near(2.0f, controller.height, 1e-6f, "height");
        Expect.Near(Vector3.zero, controller.center, 1e-6f, "centre");
        Expect.True(controller.slopeLimit > 0.0f, "slope limit");
        Expect.True(controller.stepOffset > 0.0f, "step offset");

        CollisionFlags down = controller.Move(new Vector3(0.0f, -0.5f, 0.0f));
        Expect.Equal((int)CollisionFlags.Below, (int)down, "down: below");
        Expect.True(controller.isGrounded, "grounded");
        Expect.True(PhysicsProbe.lastControllerHit != null, "hit delivered");
        ControllerColliderHit hit = PhysicsProbe.lastControllerHit;
        Expect.True(hit.collider == ground, "hit the ground");
        Expect.Near(new Vector3(0.0f, 1.0f, 0.0f), hit.normal, 1e-3f, "ground normal");
        Expect.Near(0.0f, hit.point.y, 0.05f, "on the ground");
        FieldInfo owner = typeof(ControllerColliderHit).GetField("m_Controller", BindingFlags.NonPublic | BindingFlags.Instance);
        Expect.True((CharacterController)owner.GetValue(hit) == controller, "the controller");

        PhysicsProbe.Reset();
        CollisionFlags side = CollisionFlags.None;
        for (int i = 0; i < 20; ++i)
            side |= controller.Move(new Vector3(0.1f, -0.01f, 0.0f));
        Expect.True((side & CollisionFlags.Sides) != 0, "the wall: sides");
        // Pressing down by less than the skin still finds the ground on every move.
        Expect.True((side & CollisionFlags.Below) != 0, "the ground: below");
        Expect.True(PhysicsProbe.lastControllerHit != null && PhysicsProbe.lastControllerHit.collider == ground,
                    "the ground hit last");
        Expect.True(PhysicsProbe.lastSideHit != null && PhysicsProbe.lastSideHit.collider == wall, "the wall hit");
        Expect.Near(new Vector3(-1.0f, 0.0f, 0.0f), PhysicsProbe.lastSideHit.normal, 1e-3f, "wall normal");
        Expect.True(walker.transform.position.x < 1.5f - 0.5f - 0.29f, "stopped by the wall");

        controller.Move(new Vector3(-0.1f, 0.0f, 0.0f));
        Expect.True(controller.velocity.x < 0.0f, "velocity of the last move");
        Expect.Equal(0, (int)controller.Move(new Vector3(float.NaN, 0.0f, 0.0f)), "NaN motion refused");
    }
}

// Each call site logs its refusal of a non-finite value once per component
// (checked from SceneBindingTests.cpp).
public static class PhysicsNonFiniteCalls
{
    public static void CallEachThreeTimes()
    {
        SceneTestHooks.ClearScene();
        GameObject box = new GameObject("Box");
        Rigidbody body = (Rigidbody)box.AddComponent("Rigidbody");
        body.useGravity = false;
        GameObject walker = new GameObject("Walker");
        CharacterController controller = (CharacterController)walker.AddComponent("CharacterController");
        Vector3 nan = new Vector3(float.NaN, 0.0f, 0.0f);
        for (int i = 0; i < 3; ++i) {
            body.AddForce(nan);
            body.velocity = nan;
            body.AddExplosionForce(1.0f, nan, 1.0f, 0.0f);
            controller.Move(nan);
        }
        if (body.velocity != Vector3.zero)
            Debug.LogError("the velocity changed");
    }
}

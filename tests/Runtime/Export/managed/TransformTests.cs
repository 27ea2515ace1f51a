using System;
using VeltoEngine;
using Object = VeltoEngine.Object;

public static class TransformTests
{
    private const float kTolerance = 1e-5f;

    private static Transform Make(string name, Transform parent)
    {
        Transform made = new GameObject(name).transform;
        made.parent = parent;
        return made;
    }

    // A parent turned a quarter about y, scaled by 2 and moved away.
    private static Transform TurnedParent()
    {
        Transform parent = new GameObject("Parent").transform;
        parent.position = new Vector3(1, 2, 3);
        parent.rotation = Quaternion.AngleAxis(90, Vector3.up);
        parent.localScale = new Vector3(2, 2, 2);
        return parent;
    }

    public static void SettingTheParentKeepsTheWorldPlacement()
    {
        SceneTestHooks.ClearScene();
        Transform parent = TurnedParent();
        Transform child = new GameObject("Child").transform;
        child.position = new Vector3(5, 0, 0);
        child.rotation = Quaternion.AngleAxis(30, Vector3.right);
        Quaternion rotation = child.rotation;

        child.parent = parent;
        Expect.True(child.parent == parent, "parent");
        Expect.Near(new Vector3(5, 0, 0), child.position, kTolerance, "world position");
        Expect.Near(rotation, child.rotation, kTolerance, "world rotation");
        Expect.Near(new Vector3(1, 1, 1), child.lossyScale, kTolerance, "world scale");
        Expect.Near(new Vector3(1.5f, -1, 2), child.localPosition, kTolerance, "local position");

        child.parent = null;
        Expect.True(child.parent == null, "a root again");
        Expect.Near(new Vector3(5, 0, 0), child.position, kTolerance, "world position as a root");
        Expect.Near(new Vector3(1, 1, 1), child.localScale, kTolerance, "scale as a root");
    }

    public static void ADescendantOrItselfIsRefusedAsParent()
    {
        SceneTestHooks.ClearScene();
        Transform root = new GameObject("Root").transform;
        Transform child = Make("Child", root);
        Transform grandchild = Make("Grandchild", child);
        root.parent = grandchild;
        Expect.True(root.parent == null, "a descendant");
        root.parent = root;
        Expect.True(root.parent == null, "itself");
        Expect.True(grandchild.root == root, "root");
        Expect.True(root.root == root, "a root's root");
        Expect.True(grandchild.IsChildOf(root), "below");
        Expect.True(root.IsChildOf(root), "itself counts");
        Expect.False(root.IsChildOf(child), "above");
    }

    public static void TheCurrentParentAgainMovesToTheEndOfItsChildren()
    {
        SceneTestHooks.ClearScene();
        Transform parent = TurnedParent();
        Transform first = Make("First", parent);
        Transform second = Make("Second", parent);
        first.position = new Vector3(7, 8, 9);
        Quaternion rotation = first.rotation;
        first.parent = parent;
        Expect.Equal(2, parent.childCount, "count");
        Expect.True(parent.GetChild(0) == second && parent.GetChild(1) == first, "moved to the end");
        Expect.Near(new Vector3(7, 8, 9), first.position, kTolerance, "world position");
        Expect.Near(rotation, first.rotation, kTolerance, "world rotation");
    }

    public static void ADestroyedParentMakesARoot()
    {
        SceneTestHooks.ClearScene();
        Transform first = TurnedParent();
        Transform child = Make("Child", first);
        child.position = new Vector3(4, 4, 4);
        Transform gone = new GameObject("Gone").transform;
        Object.DestroyImmediate(gone.gameObject);
        child.parent = gone;
        Expect.True(child.parent == null, "root");
        Expect.Near(new Vector3(4, 4, 4), child.position, kTolerance, "kept");
    }

    public static void ChildrenByIndex()
    {
        SceneTestHooks.ClearScene();
        Transform root = new GameObject("Root").transform;
        Transform only = Make("Only", root);
        Expect.Equal(1, root.childCount, "count");
        Expect.Equal(1, root.GetChildCount(), "GetChildCount");
        Expect.True(root.GetChild(0) == only, "index 0");
        foreach (int index in new int[] { -1, 1 })
        {
            try
            {
                root.GetChild(index);
                Expect.Fail(index + ": nothing was raised");
            }
            catch (VeltoException e)
            {
                Expect.Equal("Transform child out of bounds", e.Message, index.ToString());
            }
        }
        int visited = 0;
        foreach (Transform child in only)
            ++visited;
        Expect.Equal(0, visited, "no children to enumerate");
    }

    public static void DetachChildrenKeepsTheirPlacement()
    {
        SceneTestHooks.ClearScene();
        Transform parent = TurnedParent();
        Transform[] children = { Make("A", parent), Make("B", parent), Make("C", parent) };
        for (int i = 0; i < children.Length; ++i)
            children[i].position = new Vector3(i, 0, 0);
        parent.DetachChildren();
        Expect.Equal(0, parent.childCount, "none left");
        for (int i = 0; i < children.Length; ++i)
        {
            Expect.True(children[i].parent == null, children[i].name + " root");
            Expect.Near(new Vector3(i, 0, 0), children[i].position, kTolerance, children[i].name);
        }
    }

    public static void FindWalksPaths()
    {
        SceneTestHooks.ClearScene();
        Transform root = new GameObject("Root").transform;
        Transform first = Make("Same", root);
        Transform second = Make("Same", root);
        Transform deep = Make("Deep", second);
        Transform sibling = Make("Sibling", root);
        Expect.True(first.Find("..") == root, "two dots");
        Expect.True(root.Find("..") == null, "two dots of a root");
        Expect.True(first.Find("../Sibling") == sibling, "a sibling");
        Expect.True(root.Find("Same/Deep") == null, "only the first child of a name is tried");
        Expect.True(second.Find("Deep") == deep, "a child");
        Expect.True(root.FindChild("Sibling") == root.Find("Sibling"), "FindChild");
        Expect.True(deep.Find("/Root") == root, "a leading slash searches the roots");
    }

    public static void RotateTurnsAboutLocalOrWorldAxes()
    {
        SceneTestHooks.ClearScene();
        Transform turned = new GameObject("Turned").transform;
        Quaternion start = Quaternion.AngleAxis(90, Vector3.right);
        Quaternion quarter = Quaternion.FromEulerAngles(0, 90, 0);
        turned.position = new Vector3(1, 2, 3);

        turned.rotation = start;
        turned.Rotate(new Vector3(0, 90, 0));
        Expect.Near(start * quarter, turned.rotation, kTolerance, "own axes by default");
        turned.rotation = start;
        turned.Rotate(0, 90, 0, RelativeSpace.World);
        Expect.Near(quarter * start, turned.rotation, kTolerance, "world axes");
        turned.rotation = start;
        turned.Rotate(Vector3.up, 90);
        Expect.Near(start * quarter, turned.rotation, kTolerance, "axis and angle, own axes");
        turned.rotation = start;
        turned.Rotate(Vector3.up, 90, RelativeSpace.World);
        Expect.Near(quarter * start, turned.rotation, kTolerance, "axis and angle, world axes");
        turned.rotation = start;
        turned.Rotate(Vector3.zero, 90);
        Expect.Near(start, turned.rotation, kTolerance, "a zero axis");
        Expect.Near(new Vector3(1, 2, 3), turned.position, kTolerance, "the position stays");

        turned.RotateAround(new Vector3(1, 2, 0), Vector3.up, 360);
        Expect.Near(new Vector3(1, 2, 3), turned.position, 1e-4f, "a full orbit");
    }

    public static void TranslateMovesAlongOwnAxesByDefault()
    {
        SceneTestHooks.ClearScene();
        Transform parent = TurnedParent();
        Transform mover = Make("Mover", parent);
        mover.localPosition = Vector3.zero;
        mover.localRotation = Quaternion.identity;

        mover.Translate(new Vector3(1, 0, 0));
        Expect.Near(new Vector3(1, 2, 2), mover.position, kTolerance, "own x is world -z; the scale does not lengthen it");
        mover.Translate(1, 0, 0, RelativeSpace.World);
        Expect.Near(new Vector3(2, 2, 2), mover.position, kTolerance, "world x");
        mover.Translate(new Vector3(0, 0, 1), parent);
        Expect.Near(new Vector3(3, 2, 2), mover.position, kTolerance, "along another transform's axes");
        mover.Translate(new Vector3(0, 0, 1), (Transform)null);
        Expect.Near(new Vector3(3, 2, 3), mover.position, kTolerance, "a null transform: world axes");
    }

    public static void PointsAndDirectionsRoundTrip()
    {
        SceneTestHooks.ClearScene();
        Transform parent = TurnedParent();
        Transform child = Make("Child", parent);
        child.localPosition = new Vector3(1, -2, 0.5f);
        child.localRotation = Quaternion.AngleAxis(40, new Vector3(1, 1, 0));
        child.localScale = new Vector3(1, 3, 0.5f);
        Vector3[] points = { Vector3.zero, new Vector3(1, 2, 3), new Vector3(-4, 0.5f, 7) };
        foreach (Vector3 point in points)
        {
            Expect.Near(point, child.InverseTransformPoint(child.TransformPoint(point)), 1e-4f, "point " + point);
            Expect.Near(point, child.TransformPoint(child.InverseTransformPoint(point)), 1e-4f, "world " + point);
            Expect.Near(point, child.InverseTransformDirection(child.TransformDirection(point)), 1e-4f,
                "direction " + point);
        }
        Expect.Near(child.position, child.TransformPoint(Vector3.zero), kTolerance, "the origin");
        Expect.Near(child.localToWorldMatrix.MultiplyPoint(new Vector3(1, 2, 3)), child.TransformPoint(1, 2, 3), 1e-4f,
            "the matrix agrees");
        Expect.Near(new Vector3(1, 2, 3), child.worldToLocalMatrix.MultiplyPoint(child.TransformPoint(1, 2, 3)), 1e-4f,
            "the inverse matrix agrees");
    }

    public static void LookAtTurnsTheForwardAxis()
    {
        SceneTestHooks.ClearScene();
        Transform looker = new GameObject("Looker").transform;
        looker.position = new Vector3(1, 1, 1);
        looker.LookAt(new Vector3(1, 1, 5));
        Expect.Near(Vector3.forward, looker.forward, kTolerance, "ahead");
        looker.LookAt(new Vector3(1, 4, 1));
        Expect.Near(Vector3.up, looker.forward, kTolerance, "straight above");
        Quaternion before = looker.rotation;
        looker.LookAt(new Vector3(1, 1, 1));
        Expect.Near(before, looker.rotation, 0, "its own position changes nothing");
        looker.LookAt((Transform)null);
        Expect.Near(before, looker.rotation, 0, "a null target changes nothing");
        Expect.Near(new Vector3(1, 1, 1), looker.position, 0, "the position stays");
    }

    public static void EulerAnglesAndAxes()
    {
        SceneTestHooks.ClearScene();
        Transform turned = new GameObject("Turned").transform;
        turned.localEulerAngles = new Vector3(0, 90, 0);
        Expect.Near(new Vector3(0, 90, 0), turned.localEulerAngles, 1e-3f, "local euler angles");
        Expect.Near(new Vector3(0, 90, 0), turned.eulerAngles, 1e-3f, "world euler angles");
        Expect.Near(new Vector3(0, 0, -1), turned.right, kTolerance, "right");
        turned.rotation = Quaternion.identity;
        turned.right = new Vector3(0, 0, 1);
        Expect.Near(new Vector3(0, 0, 1), turned.right, kTolerance, "right set");
        Expect.Near(new Vector3(-1, 0, 0), turned.forward, kTolerance, "forward after right set");
    }

    public static void ADestroyedTransformRaisesNullReference()
    {
        SceneTestHooks.ClearScene();
        Transform gone = new GameObject("Gone").transform;
        Transform alive = new GameObject("Alive").transform;
        Object.DestroyImmediate(gone.gameObject);
        Expect.Throws<NullReferenceException>(() => { Vector3 unused = gone.position; }, "position");
        Expect.Throws<NullReferenceException>(() => gone.TransformPoint(Vector3.one), "TransformPoint");
        Expect.Throws<NullReferenceException>(() => alive.IsChildOf(gone), "IsChildOf argument");
        Expect.Throws<NullReferenceException>(() => gone.Rotate(Vector3.up, 1), "Rotate");
    }
}

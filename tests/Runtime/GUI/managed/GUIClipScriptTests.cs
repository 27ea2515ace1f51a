using System;
using VeltoEngine;

public static class GUIClipScriptTests
{
    private static string Raised(Action action)
    {
        try
        {
            action();
            return "nothing";
        }
        catch (Exception e)
        {
            return e.GetType().Name;
        }
    }

    public static void PushAndPopReexpressTheEvent()
    {
        Event e = new Event();
        GUIClip.Begin(e, e.storedType);
        Expect.True(GUIClip.enabled, "the origin lies in the root clip");
        GUIClip.Push(e, EventType.PointerDown, new Rect(50f, 60f, 100f, 100f), new Vector2(0f, -10f), Vector2.zero,
                     false);
        Expect.Same(new Vector2(-50f, -50f), e.mousePosition, "the event is in the clip's coordinates");
        Expect.False(GUIClip.enabled, "the origin lies outside the clip");
        Expect.Same(new Vector2(0f, 10f), GUIClip.Clip(new Vector2(50f, 60f)), "a point clips");
        Expect.Same(new Vector2(50f, 60f), GUIClip.Unclip(new Vector2(0f, 10f)), "and unclips");
        Expect.Same(new Rect(50f, 60f, 5f, 6f), GUIClip.Unclip(new Rect(0f, 10f, 5f, 6f)), "a rect unclips");
        Expect.Same(Vector2.zero, GUIClip.GetAbsoluteMousePosition(), "the absolute position stays");
        GUIClip.Pop(e, EventType.PointerDown);
        Expect.Same(Vector2.zero, e.mousePosition, "back in the root's coordinates");
        GUIClip.End(EventType.PointerDown);
    }

    public static void TheMatrixRoundTrips()
    {
        Event e = new Event();
        GUIClip.Begin(e, e.storedType);
        Matrix4x4 scale = Matrix4x4.TRS(Vector3.zero, Quaternion.identity, new Vector3(2f, 2f, 1f));
        GUIClip.SetMatrix(e, EventType.PointerDown, scale);
        Expect.Same(scale, GUIClip.GetMatrix(), "the matrix set");
        GUIClip.End(EventType.PointerDown);
    }

    public static void ANullEventRaisesBeforeAnythingIsRead()
    {
        Expect.Equal("NullReferenceException", Raised(() => GUIClip.Begin(null, EventType.Repaint)), "begin");
        Expect.Equal("NullReferenceException", Raised(() => GUIClip.Pop(null, EventType.Repaint)), "pop");
        Expect.Equal("NullReferenceException",
                     Raised(() => GUIClip.Push(null, EventType.Repaint, new Rect(0f, 0f, 1f, 1f), Vector2.zero,
                                               Vector2.zero, false)), "push");
        Expect.Equal("NullReferenceException",
                     Raised(() => GUIClip.SetMatrix(null, EventType.Repaint, Matrix4x4.identity)), "set matrix");
    }
}

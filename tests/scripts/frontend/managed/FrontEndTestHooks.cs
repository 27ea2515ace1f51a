using System;
using System.Runtime.CompilerServices;
using VeltoEngine;

// Internal calls of the test binary (FrontEndScriptTests.cpp).
public static class FrontEndTestHooks
{
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void SetScreenSize(int width, int height);

    // The touches of the next frames until changed: pixels from the
    // bottom-left, phase as TouchPhase.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void ClearTouches();

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void AddTouch(int fingerId, float x, float y, int phase);

    // Mouse button 0 and the mouse position; a change of the button is its
    // down or up event of the next frame.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void SetMouse(float x, float y, bool held);

    // One player-loop pass after that much real (and game) time, then a GUI
    // repaint pass when asked; the input's down and up events end with it.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void Step(float seconds, bool repaint);

    // Records every GUI style and texture draw from here on (earlier records
    // are dropped).
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void StartRecording();

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern int RecordCount();

    // 0 a style draw, 1 a texture draw, -1 no such record; flags: 1 drawn
    // on, 2 the GUI enabled.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern int RecordAt(int index, out Rect position, out Color color, out Matrix4x4 matrix,
        out int image, out IntPtr style, out int flags);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern string RecordText(int index);

    // A game object with a Transform, destroyed at the end of the test.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern GameObject NewGameObject(string name);

    // Destroys the game objects made so far and lets go of the input.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void ClearScene();

    // One physics step, after which raycasts see the colliders where their
    // objects have moved.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void StepPhysics();

    // The address the platform was last asked to open ("" when none).
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern string TakeOpenedURL();

    // A silent clip of that many frames.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern AudioClip MakeClip(int frames);

    // The one-shot sounds the source plays.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern int OneShotCount(AudioSource source);

    // A GUI text's string and pixel offset.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern string TextOf(GUIText text, out Vector2 offset);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void AddBox(GameObject gameObject, Vector3 size);
}

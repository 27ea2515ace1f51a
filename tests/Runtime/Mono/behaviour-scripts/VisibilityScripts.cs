using VeltoEngine;

// Traces the visibility messages a renderer's game object receives.
public class VisibilityTracer : MonoBehaviour
{
    void OnBecameVisible() { Trace.Add(name + ".OnBecameVisible"); }
    void OnBecameInvisible() { Trace.Add(name + ".OnBecameInvisible"); }
    void OnWillRenderObject() { Trace.Add(name + ".OnWillRenderObject"); }
    void OnRenderObject() { Trace.Add(name + ".OnRenderObject"); }
}

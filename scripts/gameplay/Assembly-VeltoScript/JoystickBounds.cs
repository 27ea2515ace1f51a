using VeltoEngine;

// The range a stick graphic's inset origin may take: min and max of its x
// and y, in absolute screen pixels.
public class JoystickBounds
{
    public Vector2 min = Vector2.zero;
    public Vector2 max = Vector2.zero;
}

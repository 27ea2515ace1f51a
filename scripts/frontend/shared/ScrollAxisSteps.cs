using VeltoEngine;

// The steps every swipe list takes along one axis of its owner's GUI space:
// press, move, the flick decision of a release and the position history.
// Positions, anchors and speeds are in items; pointer coordinates in GUI units.
public static class ScrollAxisSteps
{
    // The farthest a drag may go beyond the first or the last item.
    public const float Overscroll = 0.12f;

    // The drag anchor of a press at the pointer coordinate.
    public static float Anchor(float position, float pointer, float itemScale)
    {
        return position + pointer * itemScale;
    }

    // The position of the drag at the pointer coordinate, kept within
    // -overscroll .. lastIndex + overscroll.
    public static float Drag(float anchor, float pointer, float itemScale, float lastIndex, float overscroll)
    {
        float position = anchor - pointer * itemScale;
        if (position < -overscroll)
            position = -overscroll;
        else if (position > lastIndex + overscroll)
            position = lastIndex + overscroll;
        return position;
    }

    // The flick decision: the position projected one history span ahead;
    // true when it lies farther than the threshold from the target (strict),
    // with the nearest whole item to it (halves to the even neighbour) and
    // the release speed. The caller clamps the new target to its items.
    public static bool Flick(float position, float[] history, float target, float threshold, out float nearest,
        out float speed)
    {
        float mean = Mean(history);
        float projected = position + (position - mean);
        float d = target - projected;
        nearest = Mathf.Round(projected);
        speed = position - mean;
        return d > threshold || d < -threshold;
    }

    // Moves every entry one place towards the end (the oldest falls out) and
    // puts the position first.
    public static void Push(float[] history, float position)
    {
        for (int i = history.Length - 1; i > 0; --i)
            history[i] = history[i - 1];
        history[0] = position;
    }

    public static float Mean(float[] values)
    {
        float sum = 0f;
        for (int i = 0; i < values.Length; ++i)
            sum += values[i];
        return sum / values.Length;
    }

    public static void Fill(float[] values, float value)
    {
        for (int i = 0; i < values.Length; ++i)
            values[i] = value;
    }

    // The pointer at screen pixels (origin bottom-left) as (x, height - y, 0).
    public static Vector3 ScreenPoint(Vector2 pointer)
    {
        return new Vector3(pointer.x, Screen.height - pointer.y, 0f);
    }

    // A screen point in the owner's GUI space: through the inverse of its
    // GUI matrix, taken anew for every pointer.
    public static Vector2 GuiPoint(Matrix4x4 guiMatrix, Vector3 screenPoint)
    {
        Vector3 point = guiMatrix.inverse.MultiplyPointAffine(screenPoint);
        return new Vector2(point.x, point.y);
    }
}

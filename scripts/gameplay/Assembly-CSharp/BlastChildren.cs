using VeltoEngine;

// The steps the particle parts share for their child bursts: making a child
// with its burst emitter, placing it, turning it to the camera and handing
// on the start delay.
public static class BlastChildren
{
    // A new child of the part holding a burst emitter (awake already) with
    // the part's material for it; placing it is the caller's.
    public static BlastEmitter Create(BlastPart owner, string name, Material material)
    {
        GameObject child = new GameObject(name);
        BlastEmitter emitter = (BlastEmitter)child.AddComponent(ExplosionNames.Emitter);
        child.transform.parent = owner.transform;
        emitter.material = material;
        return emitter;
    }

    // A new child (as Create) at the part's offset; turned to the part's axes
    // or left as parenting leaves it.
    public static BlastEmitter CreateAtOffset(BlastPart owner, string name, Material material, bool alignToPart)
    {
        BlastEmitter emitter = Create(owner, name, material);
        emitter.transform.localPosition = owner.offset;
        if (alignToPart)
            emitter.transform.localRotation = Quaternion.identity;
        return emitter;
    }

    // The reset every cloud part shares: on, no start delay, and its size,
    // duration and colour.
    public static void Reset(BlastPart part, float size, float duration, Color color)
    {
        part.isOn = true;
        part.size = size;
        part.duration = duration;
        part.color = color;
        part.delayMin = 0.0f;
        part.delayMax = 0.0f;
    }

    // Before each burst: at the part's offset scaled by its size.
    public static void Place(BlastEmitter emitter, BlastPart owner)
    {
        emitter.transform.localPosition = owner.offset * owner.size;
    }

    // Turns the child to the main camera from where it stands, then moves it
    // to its own local position.
    public static void FaceCamera(BlastEmitter emitter, Vector3 localPosition)
    {
        emitter.transform.LookAt(Camera.main.transform);
        emitter.transform.localPosition = localPosition;
    }

    public static void CopyDelays(BlastPart owner, BlastEmitter emitter)
    {
        emitter.delayMin = owner.delayMin;
        emitter.delayMax = owner.delayMax;
    }

    public static Color Blend(Color from, Color to, float t)
    {
        return Color.Lerp(from, to, t);
    }

    public static Color WithAlpha(Color colour, float alpha)
    {
        return new Color(colour.r, colour.g, colour.b, alpha);
    }
}

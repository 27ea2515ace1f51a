namespace VeltoEngine
{
    // How a state joins the pose: blended by weight with the others, or added on top.
    public enum AnimationBlendMode
    {
        Blend = 0,
        Additive = 1,
    }
}

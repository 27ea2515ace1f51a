namespace VeltoEngine
{
    // Handle of an animation clip asset.
    // TODO: the clip's members come with the animation classes.
    public class AnimationClip : Object
    {
    }
}

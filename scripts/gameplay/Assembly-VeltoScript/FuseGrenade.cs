using VeltoEngine;

// The stun grenade: when its fuse runs out it becomes a stun volume (enemies
// inside are stunned) and sets off its explosion.
public class FuseGrenade : Grenade
{
    public void Start()
    {
        RememberTransform();
    }

    public void Update()
    {
        CountFuse(GameTags.Stun);
    }
}

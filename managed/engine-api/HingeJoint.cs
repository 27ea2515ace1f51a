namespace VeltoEngine
{
    // Handle of a hinge joint.
    // TODO: the hinge joint's members come with the physics classes.
    public class HingeJoint : Joint
    {
    }
}

namespace VeltoEngine
{
    // Handle of a hinge joint.
    public class HingeJoint : Joint
    {
    }
}

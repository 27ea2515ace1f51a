using VeltoEngine;

// A behaviour that does nothing: what the rules switch on and off in place of
// the player's control and the weapon's fire switch.
public class ControlProbe : MonoBehaviour
{
}

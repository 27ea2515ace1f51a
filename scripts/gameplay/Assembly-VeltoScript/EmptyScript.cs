using VeltoEngine;

// A behaviour without fields or behaviour: adding it changes nothing.
public class EmptyScript : MonoBehaviour
{
}

using System.Globalization;
using VeltoEngine;

// The drone prefab's script: logs when a peer's network instantiation made
// this copy and when a peer calls its one remote procedure.
public class SpawnedDrone : MonoBehaviour
{
    void OnNetworkInstantiate(NetworkMessageInfo info)
    {
        Vector3 position = transform.position;
        Debug.Log(string.Format(CultureInfo.InvariantCulture,
            "Spawned drone instantiated by player {0} at ({1:F1}, {2:F1}, {3:F1})", info.sender, position.x,
            position.y, position.z));
    }

    [RPC]
    void Signal(int code, NetworkMessageInfo info)
    {
        Debug.Log("Spawned drone got signal " + code + " from player " + info.sender);
    }
}

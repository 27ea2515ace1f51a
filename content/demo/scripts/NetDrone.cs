using System.Globalization;
using VeltoEngine;

// A networked drone: it flies along +x at 1 unit per second until this player
// connects to a server, whose drone then moves it through its network view.
// Every 10 frames it logs where it is, and it logs the connections it sees.
public class NetDrone : MonoBehaviour
{
    public float speed = 1.0f;

    private bool m_Connected;
    private int m_Frames;

    void Update()
    {
        if (!m_Connected)
            transform.Translate(new Vector3(speed * Time.deltaTime, 0.0f, 0.0f));
        ++m_Frames;
        if (m_Frames % 10 == 0)
        {
            Vector3 position = transform.position;
            Debug.Log(string.Format(CultureInfo.InvariantCulture, "{0} at ({1:F3}, {2:F3}, {3:F3}) after frame {4}",
                name, position.x, position.y, position.z, m_Frames));
        }
    }

    void OnPlayerConnected(NetworkPlayer player)
    {
        Debug.Log("Player " + player + " connected");
    }

    void OnConnectedToServer()
    {
        m_Connected = true;
        Debug.Log("Connected to server");
    }
}

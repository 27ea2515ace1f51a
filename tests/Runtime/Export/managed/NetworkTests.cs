using System.Runtime.CompilerServices;
using VeltoEngine;

// Records the network notifications it receives (with their values).
public class NetworkListener : MonoBehaviour
{
    void OnPlayerConnected(NetworkPlayer player) { Events.List.Add("connected " + player); }
    void OnPlayerDisconnected(NetworkPlayer player) { Events.List.Add("left " + player); }
    void OnConnectedToServer() { Events.List.Add("connected to server"); }
    void OnFailedToConnect(NetworkConnectionError error) { Events.List.Add("failed " + error); }
    void OnDisconnectedFromServer(NetworkDisconnection info) { Events.List.Add("disconnected " + info); }
}

// Records the master-server notifications, typed.
public class MasterServerListener : MonoBehaviour
{
    void OnMasterServerEvent(MasterServerEvent e) { Events.List.Add("event " + e); }
    void OnFailedToConnectToMasterServer(NetworkConnectionError error) { Events.List.Add("failed " + error); }
    void OnDisconnectedFromMasterServer(NetworkDisconnection info) { Events.List.Add("disconnected " + info); }
}

// Internal calls of the test binary (SceneBindingTests.cpp).
public static class NetworkTestHooks
{
    // Sends the player notifications as the network manager does.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void PlayerConnected(int player);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void PlayerDisconnected(int player);

    // A network manager receives the packet made of this one identifier.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void ReceiveEvent(int identifier);

    // Sends a master-server notification (0 event, 1 failure, 2 disconnection) with the value.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void MasterServerNotification(int kind, int value);
}

// The network notifications reach scripts with their managed parameter types.
public static class NetworkTests
{
    public static void NotificationsCarryTheirValues()
    {
        SceneTestHooks.ClearScene();
        Events.Take();
        new GameObject("Listener").AddComponent(typeof(NetworkListener));
        NetworkTestHooks.PlayerConnected(3);
        NetworkTestHooks.PlayerDisconnected(3);
        NetworkTestHooks.ReceiveEvent(18);
        NetworkTestHooks.ReceiveEvent(23);
        NetworkTestHooks.ReceiveEvent(20);
        Expect.Equal("connected 3 left 3 failed TooManyConnectedPlayers failed InvalidPassword disconnected "
                     + "LostConnection", Events.Take(), "notifications");
    }

    public static void MasterServerNotificationsBindTypedHandlers()
    {
        SceneTestHooks.ClearScene();
        Events.Take();
        new GameObject("Listener").AddComponent(typeof(MasterServerListener));
        NetworkTestHooks.MasterServerNotification(0, 3);
        NetworkTestHooks.MasterServerNotification(0, 4);
        NetworkTestHooks.MasterServerNotification(1, -2);
        NetworkTestHooks.MasterServerNotification(1, -3);
        NetworkTestHooks.MasterServerNotification(2, 19);
        Expect.Equal("event RegistrationSucceeded event HostListReceived failed CreateSocketOrThreadFailure "
                     + "failed IncorrectParameters disconnected Disconnected", Events.Take(), "notifications");
    }

    public static void NetworkPlayerValues()
    {
        Expect.Equal("5", new NetworkPlayer(5).ToString(), "text");
        Expect.True(new NetworkPlayer(2) == new NetworkPlayer(2), "equal");
        Expect.True(new NetworkPlayer(2) != new NetworkPlayer(1), "different");
        Expect.Equal("0", new NetworkPlayer().ToString(), "the default is the server");
    }
}

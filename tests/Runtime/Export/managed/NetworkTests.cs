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

    public static void NetworkPlayerValues()
    {
        Expect.Equal("5", new NetworkPlayer(5).ToString(), "text");
        Expect.True(new NetworkPlayer(2) == new NetworkPlayer(2), "equal");
        Expect.True(new NetworkPlayer(2) != new NetworkPlayer(1), "different");
        Expect.Equal("0", new NetworkPlayer().ToString(), "the default is the server");
    }
}

namespace VeltoEngine
{
    // Why a connection ended, as OnDisconnectedFromServer reports it.
    public enum NetworkDisconnection
    {
        Disconnected = 19,
        LostConnection = 20,
    }
}

namespace VeltoEngine
{
    // Why a connection could not be made, as OnFailedToConnect reports it.
    public enum NetworkConnectionError
    {
        InternalDirectConnectFailed = -5,
        ConnectionFailed = 15,
        AlreadyConnectedToServer = 16,
        TooManyConnectedPlayers = 18,
        RSAPublicKeyMismatch = 21,
        ConnectionBanned = 22,
        InvalidPassword = 23,
        NATTargetNotConnected = 69,
        NATTargetConnectionLost = 71,
        NATPunchthroughFailed = 73,
    }
}

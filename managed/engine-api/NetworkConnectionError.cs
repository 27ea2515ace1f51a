namespace VeltoEngine
{
    // Why a connection could not be made, as OnFailedToConnect and
    // OnFailedToConnectToMasterServer report it.
    public enum NetworkConnectionError
    {
        InternalDirectConnectFailed = -5,
        IncorrectParameters = -3,
        CreateSocketOrThreadFailure = -2,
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

#include "Runtime/Network/NetworkUtility.h"

#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace Velto {

namespace {

void DropNetworkMessage(const MessageIdentifier& message, MessageData&)
{
    static bool logged = false;
    if (logged)
        return;
    logged = true;
    VELTO_WARNING("Network notification %s dropped: no delivery to game objects is installed", message.name);
}

NetworkMessageDelivery g_Delivery = &DropNetworkMessage;

} // namespace

void SetNetworkMessageDelivery(NetworkMessageDelivery delivery)
{
    g_Delivery = delivery != nullptr ? delivery : &DropNetworkMessage;
}

void SendNetworkMessageToAll(const MessageIdentifier& message, int32_t value)
{
    MessageData data = MessageData::FromInt(value);
    g_Delivery(message, data);
}

void SendNetworkMessageToAll(const MessageIdentifier& message)
{
    MessageData data;
    g_Delivery(message, data);
}

std::string AddressToString(const SystemAddress& address)
{
    return FormatString("%u.%u.%u.%u:%u", address.host >> 24, (address.host >> 16) & 0xFFu,
                        (address.host >> 8) & 0xFFu, address.host & 0xFFu, address.port);
}

bool SplitHostAndPort(const std::string& text, std::string& outHost, int& outPort)
{
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size() || text.size() - colon > 6)
        return false;
    int port = 0;
    for (size_t i = colon + 1; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        port = port * 10 + (text[i] - '0');
    }
    if (port < 1 || port > 0xFFFF)
        return false;
    outHost = text.substr(0, colon);
    outPort = port;
    return true;
}

} // namespace Velto

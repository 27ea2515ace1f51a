#pragma once
#include "Runtime/Network/NetworkTypes.h"

#include <cstdint>
#include <string>

namespace Velto {

class MessageIdentifier;
struct MessageData;

// Delivers an engine message to every active game object. The game-object
// utilities live above the network folder, so the player's class
// registration installs the delivery; until then a notification is logged
// once and dropped.
using NetworkMessageDelivery = void (*)(const MessageIdentifier& message, MessageData& data);
void SetNetworkMessageDelivery(NetworkMessageDelivery delivery);

// The network notifications to scripts: with an int argument (a player ID, a
// disconnection or connection-error code) or with none. Main thread only.
void SendNetworkMessageToAll(const MessageIdentifier& message, int32_t value);
void SendNetworkMessageToAll(const MessageIdentifier& message);

// "a.b.c.d:port", as the network log messages name peers.
std::string AddressToString(const SystemAddress& address);

// "HOST:PORT" (the last colon splits) with a port of 1-65535; false otherwise.
bool SplitHostAndPort(const std::string& text, std::string& outHost, int& outPort);

} // namespace Velto

#pragma once
#include "Runtime/Mono/ScriptRPC.h"
#include "Runtime/Network/NetworkView.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Velto {

class BitStream;
class BlockArena;
class Component;
class GameObject;
class MonoBehaviour;

// Calls a received remote procedure call on a script: finds the method by
// name, checks that it carries the RPC attribute, reads its arguments from
// the payload by its declared parameter types and invokes it. Main thread only.

// The longest byte array an argument may carry.
constexpr int32_t kMaxRPCByteArrayLength = 64 * 1024;

// What a received call knows of itself; the message info a method may take.
struct RPCCallContext {
    int32_t senderPlayerID = -1;   // -1 when the sender is no player
    NetworkViewID viewID;
    uint64_t timestampMs = 0;
    NetworkView* view = nullptr;   // context of the logs; may be null
};

enum class RPCMethodLookup { Found, Absent, Failed };

// Looks the method up on a script component (an error for anything else).
RPCMethodLookup FindRPCMethod(Component& component, const char* name, const NetworkView* view,
                              MonoMethod*& outMethod);

// Reads one argument per kind into the arena (values as the managed types
// lay out). False when a kind is unsupported or a read failed (a string that
// does not decode is null and no failure); extra bits are ignored.
bool UnpackRPCArguments(BitStream& stream, std::span<const RPCParameterKind> kinds, const RPCCallContext& context,
                        BlockArena& arena, std::vector<RPCArgument>& outArguments);

// A compressed string argument; nothing when it does not decode.
std::optional<std::string> ReadRPCString(BitStream& stream);

// Unpacks and calls; false when the parameters did not match (logged) or the
// script threw (logged against it).
bool InvokeRPCMethod(MonoBehaviour& script, MonoMethod* method, BitStream& stream, const RPCCallContext& context);

// Walks the game object's scripts in component order and calls the first
// method of that name that runs without throwing; false when no script has
// it (logged). Each attempt reads the arguments from where the stream was on
// entry.
bool InvokeRPCOnGameObject(GameObject& gameObject, const char* name, BitStream& stream, const RPCCallContext& context);

} // namespace Velto

/*
 * Reads the arguments of an arriving RPC from a bit stream and calls the matching script method.
 * InvokeRPCOnGameObject walks the game object's scripts, FindRPCMethod checks each for a method
 * with the RPC attribute, and InvokeRPCMethod unpacks arguments by the method's parameter kinds
 * into a block arena and invokes it. The message info argument comes from the call context, not
 * the stream.
 */
#include "Runtime/Network/PackMonoRPC.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/StatePacker.h"
#include "Runtime/Utilities/BlockArena.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Vector3.h"

#include <cstring>

namespace Velto {

namespace {

constexpr size_t kArenaBlockSize = 1024;

InstanceID ContextOf(const NetworkView* view)
{
    // Log lines about a call with no view carry 0 as their object.
    return view != nullptr ? view->GetInstanceID() : 0;
}

template<class T>
T* NewValue(BlockArena& arena)
{
    void* memory = arena.Allocate(sizeof(T), alignof(T));
    // Value-initialises the object in arena memory; a failed allocation gives null, which every
    // caller turns into a failed read.
    return memory != nullptr ? new (memory) T() : nullptr;
}

// The 32-bit length and the bytes of a byte-array argument; a length below 0,
// above the bytes left or above the cap fails without allocating.
bool ReadByteArray(StatePacker& packer, BitStream& stream, BlockArena& arena, RPCArgument& outArgument)
{
    int32_t length = 0;
    packer.Serialize(length);
    // A failed length read is caught here too, and the bound against unread bits is checked before
    // allocating: with 40 bits left, at most 5 bytes pass.
    if (!packer.IsOk() || length < 0 || length > kMaxRPCByteArrayLength ||
        static_cast<uint32_t>(length) > stream.GetNumberOfUnreadBits() / 8)
        return false;
    // One byte beyond the length is reserved; size records only the length.
    uint8_t* bytes = static_cast<uint8_t*>(arena.Allocate(static_cast<size_t>(length) + 1, 1));
    if (bytes == nullptr)
        return false;
    packer.Serialize(bytes, length);
    outArgument.value = bytes;
    outArgument.size = static_cast<uint32_t>(length);
    return packer.IsOk();
}

bool ReadStringArgument(BitStream& stream, BlockArena& arena, RPCArgument& outArgument)
{
    const std::optional<std::string> text = ReadRPCString(stream);
    if (!text.has_value()) {
        // A string that does not read is passed as a null argument, and the read still counts as
        // success.
        outArgument.isNull = true;
        return true;
    }
    char* bytes = static_cast<char*>(arena.Allocate(text->size() + 1, 1));
    if (bytes == nullptr)
        return false;
    std::memcpy(bytes, text->data(), text->size());
    outArgument.value = bytes;
    outArgument.size = static_cast<uint32_t>(text->size());
    return true;
}

template<class T, class... Extra>
bool ReadValue(StatePacker& packer, BlockArena& arena, RPCArgument& outArgument, Extra... extra)
{
    T* value = NewValue<T>(arena);
    if (value == nullptr)
        return false;
    // Any extra values are forwarded unchanged to the packer's Serialize overload.
    packer.Serialize(*value, extra...);
    outArgument.value = value;
    return packer.IsOk();
}

bool ReadArgument(RPCParameterKind kind, StatePacker& packer, BitStream& stream, const RPCCallContext& context,
                  BlockArena& arena, RPCArgument& outArgument)
{
    outArgument.kind = kind;
    switch (kind) {
    case RPCParameterKind::Bool: {
        // The wire bool is read into a local first, then stored as 1 or 0 in its own byte.
        bool flag = false;
        packer.Serialize(flag);
        uint8_t* value = NewValue<uint8_t>(arena);   // a managed bool is one byte
        if (value == nullptr)
            return false;
        *value = flag ? 1 : 0;
        outArgument.value = value;
        return packer.IsOk();
    }
    case RPCParameterKind::Int:
    case RPCParameterKind::NetworkPlayer:
        return ReadValue<int32_t>(packer, arena, outArgument);
    case RPCParameterKind::Float:
        return ReadValue<float>(packer, arena, outArgument, 0.0f);
    case RPCParameterKind::Vector3:
        return ReadValue<Vector3f>(packer, arena, outArgument, 0.0f);
    case RPCParameterKind::Quaternion:
        return ReadValue<Quaternionf>(packer, arena, outArgument, 0.0f);
    case RPCParameterKind::NetworkViewID:
        return ReadValue<NetworkViewID>(packer, arena, outArgument);
    case RPCParameterKind::String:
        return ReadStringArgument(stream, arena, outArgument);
    case RPCParameterKind::ByteArray:
        return ReadByteArray(packer, stream, arena, outArgument);
    case RPCParameterKind::MessageInfo: {
        NetworkMessageInfo* info = NewValue<NetworkMessageInfo>(arena);
        if (info == nullptr)
            return false;
        // Built from the call context and consumes no bits; a stamp of 2500 ms becomes 2.5
        // seconds.
        info->timestamp = static_cast<double>(context.timestampMs) / 1000.0;
        info->sender = context.senderPlayerID;
        info->viewID = context.viewID;
        outArgument.value = info;
        return true;
    }
    // An unsupported kind fails the unpack, as does any value the switch does not name.
    case RPCParameterKind::Unsupported:
        return false;
    }
    return false;
}

} // namespace

std::optional<std::string> ReadRPCString(BitStream& stream)
{
    std::string text;
    if (!stream.ReadCompressedString(text))
        return std::nullopt;
    return text;
}

bool UnpackRPCArguments(BitStream& stream, std::span<const RPCParameterKind> kinds, const RPCCallContext& context,
                        BlockArena& arena, std::vector<RPCArgument>& outArguments)
{
    // Each argument starts default, so on any return the vector has one entry per kind.
    outArguments.assign(kinds.size(), RPCArgument {});
    // Checked after the resize: a method with too many parameters leaves default arguments and
    // reads nothing.
    if (kinds.size() > kMaxRPCParameters)
        return false;
    StatePacker packer(stream, true);
    bool matched = true;
    for (size_t index = 0; index < kinds.size(); ++index)
        matched = ReadArgument(kinds[index], packer, stream, context, arena, outArguments[index]) && matched;
    // The packer state is checked again so a stream error fails the unpack.
    return matched && packer.IsOk();
}

RPCMethodLookup FindRPCMethod(Component& component, const char* name, const NetworkView* view,
                              MonoMethod*& outMethod)
{
    outMethod = nullptr;
    MonoBehaviour* script = DynamicObjectCast<MonoBehaviour>(&component);
    if (script == nullptr) {
        VELTO_ERROR_OBJECT(ContextOf(view), "RPC call failed because the observed object is not a script.");
        return RPCMethodLookup::Failed;
    }
    MonoMethod* method = script->FindScriptMethod(name);
    if (method == nullptr) {
        // A loaded script that lacks the method is Absent, letting the caller try other scripts;
        // an unloaded one is reported as Failed.
        if (script->GetInstance() != nullptr)
            return RPCMethodLookup::Absent;
        VELTO_ERROR_OBJECT(ContextOf(view), "RPC call failed because the script couldn't be loaded. The function was "
                                            "'%s'.",
                           name);
        return RPCMethodLookup::Failed;
    }
    // A method found without the RPC attribute is refused and reported as a bad network message.
    if (!IsRPCMethod(method)) {
        LogBadNetworkMessage(ContextOf(view),
                             "RPC call failed because the function '%s' in '%s' does not have the RPC attribute. You "
                             "need to add the RPC attribute in front of the function declaration",
                             name, script->GetScriptClassName().c_str());
        return RPCMethodLookup::Failed;
    }
    outMethod = method;
    return RPCMethodLookup::Found;
}

bool InvokeRPCMethod(MonoBehaviour& script, MonoMethod* method, BitStream& stream, const RPCCallContext& context)
{
    std::vector<RPCParameterKind> kinds;
    GetRPCParameterKinds(method, kinds);
    // Holds every argument value; it is released only after the script call, so the invoked method
    // sees live memory.
    BlockArena arena(kArenaBlockSize);
    std::vector<RPCArgument> arguments;
    if (!UnpackRPCArguments(stream, kinds, context, arena, arguments)) {
        LogBadNetworkMessage(ContextOf(context.view),
                             "Failed to invoke arriving RPC method because the parameters didn't match the function "
                             "declaration. '%s' of '%s'.",
                             GetManagedMethodName(method), script.GetScriptClassName().c_str());
        return false;
    }
    const bool succeeded = InvokeScriptRPC(script, method, arguments);
    arena.Release(true);
    return succeeded;
}

bool InvokeRPCOnGameObject(GameObject& gameObject, const char* name, BitStream& stream, const RPCCallContext& context)
{
    // Each attempt rewinds to this offset, so a failed unpack on one script leaves the next
    // reading the arguments from their start.
    const uint32_t start = stream.GetReadOffset();
    bool found = false;
    for (int index = 0; index < gameObject.GetComponentCount(); ++index) {
        Component* component = gameObject.GetComponentPtrAtIndex(index);
        if (DynamicObjectCast<MonoBehaviour>(component) == nullptr)
            continue;
        MonoMethod* method = nullptr;
        const RPCMethodLookup lookup = FindRPCMethod(*component, name, context.view, method);
        if (lookup == RPCMethodLookup::Absent)
            continue;
        // A Failed lookup ends the walk and answers true, so the not-found message below is not
        // logged.
        if (lookup == RPCMethodLookup::Failed)
            return true;   // reported; the walk ends at this script
        found = true;
        stream.SetReadOffset(start);
        // The first successful invocation ends the walk; a failed one moves on to the next script
        // with the method.
        if (InvokeRPCMethod(*static_cast<MonoBehaviour*>(component), method, stream, context))
            return true;
    }
    if (!found)
        LogBadNetworkMessage(ContextOf(context.view),
                             "RPC call failed because the function '%s' does not exist in any script attached to'%s'",
                             name, gameObject.GetName());
    // True when any script had the method, even if every invocation failed; false only after the
    // not-found message.
    return found;
}

} // namespace Velto

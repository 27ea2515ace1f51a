#pragma once
#include "Runtime/Mono/MonoTypes.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Velto {

class MonoBehaviour;

// The parameter types a method called over the network may declare; every
// other type is Unsupported and the call never runs.
enum class RPCParameterKind : uint8_t {
    Bool,
    Int,
    Float,
    String,
    NetworkPlayer,
    NetworkViewID,
    Vector3,
    Quaternion,
    ByteArray,     // byte[] only: another element type would read past the array
    MessageInfo,   // built by the receiver, nothing on the wire
    Unsupported,
};

// One argument ready for the call. Value kinds point at their bytes as the
// managed value lays out (a bool is one byte). A string or byte array points
// at its bytes (size of them); the managed object is made at the call. A
// string that failed to decode is null. The bytes stay the caller's.
struct RPCArgument {
    RPCParameterKind kind = RPCParameterKind::Unsupported;
    const void* value = nullptr;
    uint32_t size = 0;
    bool isNull = false;
};

// The declared parameter kinds of the method, in order.
void GetRPCParameterKinds(MonoMethod* method, std::vector<RPCParameterKind>& outKinds);
// Whether the method carries the "RPC" attribute.
bool IsRPCMethod(MonoMethod* method);
const char* GetManagedMethodName(MonoMethod* method);

// The most parameters an RPC method may declare.
constexpr size_t kMaxRPCParameters = 32;

// Calls the method on the behaviour's instance with the arguments (one per
// parameter, at most kMaxRPCParameters). A non-null result starts a coroutine of the behaviour; an
// exception is logged against it and the answer is false. Main thread only.
bool InvokeScriptRPC(MonoBehaviour& behaviour, MonoMethod* method, std::span<const RPCArgument> arguments);

} // namespace Velto

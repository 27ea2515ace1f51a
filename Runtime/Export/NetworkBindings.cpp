// Internal calls of VeltoEngine.BitStream: the managed stream is bound to a
// state packer only while OnSerializeNetworkView runs. Every call takes the
// packer out of the wrapper, which raises on a stream whose binding is gone.
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Network/StatePacker.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Vector3.h"

#include <cstdint>

namespace Velto {

namespace {

// Gives null when the wrapper holds no packer; every call below then does nothing, or reports
// false.
StatePacker* PackerOf(MonoObject* self)
{
    return static_cast<StatePacker*>(GetWrapperNativePointer(self));
}

ScriptingBool BitStream_get_isReading(MonoObject* self)
{
    StatePacker* packer = PackerOf(self);
    // Both properties report false without a packer, so they are not each other's negation: an
    // unbound stream is neither reading nor writing.
    return packer != nullptr && packer->IsReading() ? 1 : 0;
}

ScriptingBool BitStream_get_isWriting(MonoObject* self)
{
    StatePacker* packer = PackerOf(self);
    return packer != nullptr && !packer->IsReading() ? 1 : 0;
}

void BitStream_Serializeb(MonoObject* self, ScriptingBool* value)
{
    if (StatePacker* packer = PackerOf(self)) {
        // The managed bool is turned into a native bool that the packer reads or writes in place;
        // the next line writes it back, so on a reading stream the received value reaches the
        // script.
        bool flag = *value != 0;
        packer->Serialize(flag);
        *value = flag ? 1 : 0;
    }
}

void BitStream_Serializei(MonoObject* self, int32_t* value)
{
    // The one pointer serves both directions: a writing stream sends *value, a reading stream
    // overwrites it.
    if (StatePacker* packer = PackerOf(self))
        packer->Serialize(*value);
}

void BitStream_Serializef(MonoObject* self, float* value, float maxDelta)
{
    // maxDelta goes to the packer with the value; this binding does nothing else with it.
    if (StatePacker* packer = PackerOf(self))
        packer->Serialize(*value, maxDelta);
}

void BitStream_INTERNAL_CALL_Serializev(MonoObject* self, Vector3f* value, float maxDelta)
{
    if (StatePacker* packer = PackerOf(self))
        packer->Serialize(*value, maxDelta);
}

void BitStream_INTERNAL_CALL_Serializeq(MonoObject* self, Quaternionf* value, float maxDelta)
{
    if (StatePacker* packer = PackerOf(self))
        packer->Serialize(*value, maxDelta);
}

// The managed NetworkViewID has the native record's 12 bytes.
static_assert(sizeof(NetworkViewID) == 12);

// The managed record is handed over by pointer with no conversion, which relies on the 12-byte
// layout checked by the static_assert above.
void BitStream_INTERNAL_CALL_Serializen(MonoObject* self, NetworkViewID* value)
{
    if (StatePacker* packer = PackerOf(self))
        packer->Serialize(*value);
}

} // namespace

void RegisterNetworkBindings()
{
    static const InternalCall kCalls[] = {
        {"VeltoEngine.BitStream::get_isReading", &BitStream_get_isReading},
        {"VeltoEngine.BitStream::get_isWriting", &BitStream_get_isWriting},
        {"VeltoEngine.BitStream::Serializeb", &BitStream_Serializeb},
        {"VeltoEngine.BitStream::Serializei", &BitStream_Serializei},
        {"VeltoEngine.BitStream::Serializef", &BitStream_Serializef},
        {"VeltoEngine.BitStream::INTERNAL_CALL_Serializev", &BitStream_INTERNAL_CALL_Serializev},
        {"VeltoEngine.BitStream::INTERNAL_CALL_Serializeq", &BitStream_INTERNAL_CALL_Serializeq},
        {"VeltoEngine.BitStream::INTERNAL_CALL_Serializen", &BitStream_INTERNAL_CALL_Serializen},
    };
    // None of these calls can be reached from scripts until this registration has run.
    RegisterInternalCalls(kCalls);
}

} // namespace Velto

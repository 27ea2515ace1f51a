#pragma once
#include "Runtime/Serialize/TransferMetaFlags.h"

#include <cstdint>

namespace Velto {

// A bool field stored as one "UInt8" byte. Reading takes any non-zero byte
// as true, so bad file data never makes an invalid bool.
template<class TransferFunction>
void TransferBoolAsUInt8(TransferFunction& transfer, bool& value, const char* name,
                         TransferMetaFlags flags = kNoTransferFlags)
{
    if constexpr (TransferFunction::kIsReading) {
        uint8_t byte = 0;
        transfer.Transfer(byte, name, flags);
        value = byte != 0;
    } else {
        transfer.TransferWithTypeName(value, name, "UInt8", flags);
    }
}

} // namespace Velto

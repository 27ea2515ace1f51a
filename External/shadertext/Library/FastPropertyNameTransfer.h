#pragma once
#include "External/shadertext/Library/FastPropertyName.h"
#include "Runtime/Serialize/SerializeTraits.h"

#include <string>

namespace Velto {

// "FastPropertyName": one child "name" of type "string" (then an alignment
// point). Files hold the name, never the run-time number: the writer stores
// GetName of the value, the reader registers the name it reads.
template<>
struct SerializeTraits<FastPropertyName> {
    static const char* GetTypeString(const FastPropertyName*) { return "FastPropertyName"; }
    static constexpr bool kMayHoldReferences = false;
    template<class TransferFunction>
    static void Transfer(FastPropertyName& data, TransferFunction& transfer)
    {
        std::string name;
        if constexpr (TransferFunction::kIsWriting)
            name = FastPropertyName::GetName(data);
        transfer.Transfer(name, "name");
        if constexpr (TransferFunction::kIsReading)
            data = FastPropertyName::LookupOrRegister(name.c_str());
    }
};

} // namespace Velto

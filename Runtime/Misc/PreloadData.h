#pragma once
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"

#include <vector>

namespace Velto {

// The assets of a shared-assets file that a level load reads before
// anything else. Stored in each shared-assets file under local ID 1.
class PreloadData : public NamedObject {
    VELTO_DECLARE_OBJECT_CLASS(PreloadData, NamedObject)
    VELTO_DECLARE_TRANSFER()
public:
    using Super::Super;

    std::vector<PPtr<Object>> m_Assets;   // "m_Assets"

protected:
    ~PreloadData() override = default;
};

} // namespace Velto

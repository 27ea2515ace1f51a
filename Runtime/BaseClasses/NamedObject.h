#pragma once
#include "Runtime/BaseClasses/EditorExtension.h"

#include <string>

namespace Velto {

// Base of every named asset (textures, fonts, materials, shaders, meshes,
// clips, text assets, asset bundles, scripts): adds the serialized "m_Name".
class NamedObject : public EditorExtension {
    VELTO_DECLARE_OBJECT_CLASS(NamedObject, EditorExtension)
    VELTO_DECLARE_TRANSFER()
public:
    NamedObject(AllocatorLabel label, ObjectCreationMode mode);

    const char* GetName() const override { return m_Name.c_str(); }
    // Stores the text only when it differs from the current name.
    void SetName(const char* name) override;

protected:
    ~NamedObject() override = default;

private:
    std::string m_Name;
};

} // namespace Velto

#pragma once
#include "Runtime/BaseClasses/NamedObject.h"

#include <string>

namespace Velto {

// A block of text or bytes loaded from a serialized file; the script asset
// and the shader keep their source text in it.
class TextAsset : public NamedObject {
    VELTO_DECLARE_OBJECT_CLASS(TextAsset, NamedObject)
    VELTO_DECLARE_TRANSFER()
public:
    TextAsset(AllocatorLabel label, ObjectCreationMode mode);

    // Stores the text. Unless binary data is allowed, text that is not valid
    // UTF-8 keeps only its bytes 0 to 126. Always true.
    virtual bool SetScript(const std::string& text, bool allowBinary);
    virtual bool SetScriptText(const std::string& text) { return SetScript(text, false); }
    // Empty for a text asset; the script asset answers its class name.
    virtual std::string GetScriptClassName() const { return {}; }
    // Stores the text unchanged.
    void AssignScript(const std::string& text) { m_Script = text; }

    const std::string& GetScript() const { return m_Script; }
    const std::string& GetPathName() const { return m_PathName; }
    void SetPathName(const std::string& path) { m_PathName = path; }

protected:
    ~TextAsset() override = default;

private:
    std::string m_Script;     // "m_Script"
    std::string m_PathName;   // "m_PathName"
};

} // namespace Velto

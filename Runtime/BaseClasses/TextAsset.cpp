/*
 * Stores a text asset's text and path and serializes both as marked fields; when binary data is
 * not allowed and the text is not valid UTF-8, SetScript keeps only bytes up to 126.
 */
#include "Runtime/BaseClasses/TextAsset.h"

#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/Word.h"

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(TextAsset, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(TextAsset)

TextAsset::TextAsset(AllocatorLabel label, ObjectCreationMode mode) : Super(label, mode) {}

template<class TransferFunction>
void TextAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Script, "m_Script", kMetaFlagMarked);
    transfer.Transfer(m_PathName, "m_PathName", kMetaFlagMarked);
}

bool TextAsset::SetScript(const std::string& text, bool allowBinary)
{
    m_Script = text;
    if (allowBinary || IsValidUTF8(text))
        return true;
    m_Script.clear();
    // For example, the bytes 'a', 0xC3, 'b' become "ab"; control bytes are kept.
    for (const char c : text) {
        if (static_cast<unsigned char>(c) <= 126)
            m_Script.push_back(c);
    }
    return true;
}

} // namespace Velto

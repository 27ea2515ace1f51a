/*
 * Text asset that serializes its script and path name after the base fields, plus a check that
 * text is well-formed UTF-8. SetScript keeps non-UTF-8 text whole only when binary is allowed;
 * otherwise it keeps just the bytes up to 126.
 */
#include "Runtime/Serialize/TextAsset.h"

#include "Runtime/Serialize/TransferFunctions.h"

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
    // Example: "caf" followed by byte 0xE9 keeps "caf"; bytes 127 and above are dropped, and true
    // is returned in both branches.
    for (const char c : text) {
        if (static_cast<unsigned char>(c) <= 126)
            m_Script.push_back(c);
    }
    return true;
}

bool IsValidUTF8(const std::string& text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    size_t i = 0;
    while (i < size) {
        const unsigned char lead = bytes[i];
        size_t length = 0;
        uint32_t codePoint = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            codePoint = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            codePoint = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            codePoint = lead & 0x07;
        } else {
            // A continuation byte (0x80 to 0xBF) or a byte of 0xF8 and above cannot start a
            // sequence.
            return false;
        }
        // A sequence cut off by the end of text fails.
        if (size - i < length)
            return false;
        for (size_t k = 1; k < length; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;
            // Example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
            codePoint = (codePoint << 6) | (bytes[i + k] & 0x3F);
        }
        // No overlong forms, no surrogates, nothing past U+10FFFF.
        static constexpr uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
        // C0 AF decodes to 0x2F, below the two-byte minimum 0x80, and fails; ED A0 80 decodes to
        // 0xD800 and fails as a surrogate.
        if (codePoint < kMinimum[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

} // namespace Velto

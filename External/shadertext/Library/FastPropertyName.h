#pragma once
#include <compare>
#include <cstdint>

namespace Velto {

// The integer ID of a shader property name. Plain numbers (0 .. 0x3FFFFFFF)
// are handed out in order of first registration and only hold within one run;
// names the graphics device stores itself carry a tag in the top two bits
// (01 built-in vector, 10 built-in engine matrix, 11 built-in texture) and the
// table index in the low 30 bits, so look-ups go straight to the device.
// Serialized data always holds the name, never the number.
struct FastPropertyName {
    static constexpr int32_t kBuiltinVectorTag = 0x40000000;
    static constexpr int32_t kBuiltinMatrixTag = static_cast<int32_t>(0x80000000u);
    static constexpr int32_t kBuiltinTextureTag = static_cast<int32_t>(0xC0000000u);
    static constexpr int32_t kTagMask = static_cast<int32_t>(0xC0000000u);
    static constexpr int32_t kIndexMask = 0x3FFFFFFF;

    int32_t index = -1;   // -1: not initialised

    constexpr FastPropertyName() = default;
    constexpr FastPropertyName(int32_t value)
        : index(value)
    {
    }

    bool IsValid() const { return index != -1; }
    // Either top bit set: a device built-in (vector, matrix or texture).
    bool IsBuiltin() const { return index != -1 && (index & kTagMask) != 0; }
    bool IsBuiltinVector() const { return index != -1 && (index & kTagMask) == kBuiltinVectorTag; }
    bool IsBuiltinMatrix() const { return index != -1 && (index & kTagMask) == kBuiltinMatrixTag; }
    bool IsBuiltinTexture() const { return index != -1 && (index & kTagMask) == kBuiltinTextureTag; }
    int BuiltinIndex() const { return index & kIndexMask; }

    friend auto operator<=>(const FastPropertyName&, const FastPropertyName&) = default;
    friend bool operator==(const FastPropertyName&, const FastPropertyName&) = default;

    // The name's ID, registering it on first sight. Never fails; "" is an
    // ordinary name. Any thread: registration takes a lock (materials are read
    // on the loading thread); drawing works with the integers only.
    static FastPropertyName LookupOrRegister(const char* name);
    // The name, valid for the life of the registry; "<noninit>" for -1 and for
    // a plain number never handed out. Built-in aliases print as the name they
    // alias. Linear in the registered names for plain numbers: messages and
    // serialization only.
    static const char* GetName(FastPropertyName id);
    // Frees every stored name; nothing when nothing was registered. Engine
    // shutdown only; no look-up may follow.
    static void CleanupRegistry();
};

// LookupOrRegister(name).index: the property-name seam of the GPU program
// parameters (ShaderPropertyNames).
int32_t LookupShaderPropertyNameID(const char* name);

} // namespace Velto

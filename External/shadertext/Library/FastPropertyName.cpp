/*
 * Interns shader property names as integer IDs in one registry behind one mutex; the registry is
 * created on the first registration. A new name found in the device's built-in vector, matrix or
 * texture tables gets that table's tag plus its index. Any other name gets the next plain number,
 * and only plain numbers enter the reverse map that GetName reads. Each name is copied once, and
 * the copies live until CleanupRegistry frees them.
 */
#include "External/shadertext/Library/FastPropertyName.h"

#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/Threads/Mutex.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace Velto {

namespace {

// Compares contents, so a caller's pointer finds the stored copy of an equal name.
struct CStringLess {
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

// Keys point at the owned copies; entries never move.
struct PropertyNameRegistry {
    std::map<const char*, int32_t, CStringLess> names;
    std::map<int32_t, const char*> plainNames;   // reverse index of the plain numbers
    int32_t nextPlainNumber = 0;
};

// A function-local static is built on its first call, so the lock exists whenever a registration
// or name look-up needs it.
Mutex& RegistryMutex()
{
    static Mutex mutex;
    return mutex;
}

// Null until the first registration and again after the clean-up.
PropertyNameRegistry* g_Registry = nullptr;

constexpr const char* kNonInitName = "<noninit>";

// Example: a name at built-in vector index 3 gives 0x40000003. The plain counter advances only for
// names found in none of the three tables.
int32_t ClassifyNewName(const char* name, PropertyNameRegistry& registry)
{
    int index = 0;
    if (FindBuiltinShaderParam(name, &index))
        return FastPropertyName::kBuiltinVectorTag + index;
    if (FindBuiltinEngineMatrixName(name, &index))
        return FastPropertyName::kBuiltinMatrixTag + index;
    if (FindBuiltinTextureName(name, &index))
        return FastPropertyName::kBuiltinTextureTag + index;
    return registry.nextPlainNumber++;
}

} // namespace

FastPropertyName FastPropertyName::LookupOrRegister(const char* name)
{
    Mutex::AutoLock lock(RegistryMutex());
    if (g_Registry == nullptr)
        g_Registry = new PropertyNameRegistry();
    const auto found = g_Registry->names.find(name);
    if (found != g_Registry->names.end())
        return FastPropertyName(found->second);

    const int32_t value = ClassifyNewName(name, *g_Registry);
    const size_t length = std::strlen(name);
    // The map key must outlive the caller's buffer, so the name is copied together with its
    // terminator.
    char* copy = new char[length + 1];
    std::memcpy(copy, name, length + 1);
    g_Registry->names.emplace(copy, value);
    if ((value & kTagMask) == 0)
        g_Registry->plainNames.emplace(value, copy);
    return FastPropertyName(value);
}

const char* FastPropertyName::GetName(FastPropertyName id)
{
    // Tested before the tag: -1 has both top bits set and would otherwise read as a texture tag.
    if (id.index == -1)
        return kNonInitName;
    const char* builtin = nullptr;
    switch (id.index & kTagMask) {
    case kBuiltinTextureTag:
        builtin = GetBuiltinTextureName(id.BuiltinIndex());
        break;
    case kBuiltinVectorTag:
        builtin = GetBuiltinVectorParamName(id.BuiltinIndex());
        break;
    case kBuiltinMatrixTag:
        builtin = GetBuiltinEngineMatrixName(id.BuiltinIndex());
        break;
    default: {
        // Only plain numbers read the shared map; the built-in cases above take no lock.
        Mutex::AutoLock lock(RegistryMutex());
        if (g_Registry == nullptr)
            return kNonInitName;
        const auto found = g_Registry->plainNames.find(id.index);
        return found != g_Registry->plainNames.end() ? found->second : kNonInitName;
    }
    }
    return builtin != nullptr ? builtin : kNonInitName;
}

// After this, the next look-up builds a fresh registry whose plain numbers start again at 0.
void FastPropertyName::CleanupRegistry()
{
    Mutex::AutoLock lock(RegistryMutex());
    if (g_Registry == nullptr)
        return;
    for (auto& entry : g_Registry->names)
        delete[] entry.first;
    delete g_Registry;
    g_Registry = nullptr;
}

int32_t LookupShaderPropertyNameID(const char* name)
{
    return FastPropertyName::LookupOrRegister(name).index;
}

} // namespace Velto

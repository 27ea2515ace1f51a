/*
 * Numbers shader keyword names through one map built on first use: the built-in names take 0-15 in
 * list order, and new names take the map's current size. Once 31 names are held, GetShaderKeyword
 * returns 31 without storing the name. After CleanupShaderKeywords, the next call rebuilds the map
 * with only the built-in names.
 */
#include "Runtime/Shaders/ShaderKeywords.h"

#include <map>
#include <memory>

namespace Velto {

uint32_t g_ShaderKeywords = 0;

namespace {

constexpr int kMaxKeywords = 31;

constexpr const char* kBuiltinKeywords[] = {"SPOT", "DIRECTIONAL", "DIRECTIONAL_COOKIE", "POINT", "POINT_COOKIE",
    "SHADOWS_OFF", "SHADOWS_DEPTH", "SHADOWS_SCREEN", "SHADOWS_CUBE", "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES",
    "SHADOWS_NATIVE", "LIGHTMAP_OFF", "LIGHTMAP_ON", "VERTEXLIGHT_ON", "SOFTPARTICLES_ON"};

std::unique_ptr<std::map<std::string, int>> g_Registry;

std::map<std::string, int>& Registry()
{
    if (g_Registry == nullptr) {
        g_Registry = std::make_unique<std::map<std::string, int>>();
        int number = 0;
        for (const char* name : kBuiltinKeywords)
            (*g_Registry)[name] = number++;
    }
    return *g_Registry;
}

} // namespace

int GetShaderKeyword(const std::string& name)
{
    std::map<std::string, int>& registry = Registry();
    if (const auto found = registry.find(name); found != registry.end())
        return found->second;
    const int count = static_cast<int>(registry.size());
    // With 31 names held, a new name gets 31 and the count stays 31.
    if (count >= kMaxKeywords)
        return kMaxKeywords;
    registry[name] = count;
    return count;
}

int FindShaderKeyword(const std::string& name)
{
    // A missing name is looked up but never added.
    const std::map<std::string, int>& registry = Registry();
    const auto found = registry.find(name);
    return found != registry.end() ? found->second : -1;
}

int GetShaderKeywordCount()
{
    return static_cast<int>(Registry().size());
}

void CleanupShaderKeywords()
{
    g_Registry.reset();
}

} // namespace Velto

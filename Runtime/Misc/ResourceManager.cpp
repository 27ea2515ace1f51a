/*
 * Looks up named resource assets in two forms. ResourceManager is a serialised multimap from
 * lower-case path to object references, queried through GetPathRange. BuiltinResourceTable lists
 * the engine's own assets from a fixed table. FillBuiltinResourceTable clears it, sets the file
 * path, adds each entry (reserving an instance ID from the persistent manager) and sorts it. After
 * that, GetResource binary-searches by name and class ID and loads the object on first use.
 */
#include "Runtime/Misc/ResourceManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstring>
#include <tuple>

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(ResourceManager, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(ResourceManager)

namespace {

// One row of the fixed table; the class name becomes a class ID only when the row is added. A name
// may appear under several classes with different local IDs, as "Arial.ttf" does for Texture2D,
// Material and Font, and lookups tell them apart by class.
struct BuiltinResourceEntry {
    int32_t localID;
    const char* name;
    const char* className;
};

// The objects of the built-in resources file: local ID, resource name, class.
constexpr BuiltinResourceEntry kBuiltinResources[] = {
    // Shader
    {1, "Normal-DiffuseFast.shader", "Shader"},
    {2, "Normal-Bumped.shader", "Shader"},
    {3, "Normal-Glossy.shader", "Shader"},
    {4, "Normal-BumpSpec.shader", "Shader"},
    {5, "Normal-DiffuseDetail.shader", "Shader"},
    {6, "Normal-VertexLit.shader", "Shader"},
    {7, "Normal-Diffuse.shader", "Shader"},
    {8, "Normal-Parallax.shader", "Shader"},
    {9, "Normal-ParallaxSpec.shader", "Shader"},
    {10, "Illumin-Diffuse.shader", "Shader"},
    {11, "Illumin-Bumped.shader", "Shader"},
    {12, "Illumin-Glossy.shader", "Shader"},
    {13, "Illumin-BumpSpec.shader", "Shader"},
    {14, "Illumin-VertexLit.shader", "Shader"},
    {15, "Illumin-Parallax.shader", "Shader"},
    {16, "Illumin-ParallaxSpec.shader", "Shader"},
    {20, "Reflect-Diffuse.shader", "Shader"},
    {21, "Reflect-Bumped.shader", "Shader"},
    {22, "Reflect-Glossy.shader", "Shader"},
    {23, "Reflect-BumpSpec.shader", "Shader"},
    {24, "Reflect-VertexLit.shader", "Shader"},
    {25, "Reflect-BumpNolight.shader", "Shader"},
    {26, "Reflect-BumpVertexLit.shader", "Shader"},
    {27, "Reflect-Parallax.shader", "Shader"},
    {28, "Reflect-ParallaxSpec.shader", "Shader"},
    {30, "Alpha-Diffuse.shader", "Shader"},
    {31, "Alpha-Bumped.shader", "Shader"},
    {32, "Alpha-Glossy.shader", "Shader"},
    {33, "Alpha-BumpSpec.shader", "Shader"},
    {34, "Alpha-VertexLit.shader", "Shader"},
    {35, "Alpha-Parallax.shader", "Shader"},
    {36, "Alpha-ParallaxSpec.shader", "Shader"},
    {50, "AlphaTest-VertexLit.shader", "Shader"},
    {51, "AlphaTest-Diffuse.shader", "Shader"},
    {52, "AlphaTest-Bumped.shader", "Shader"},
    {53, "AlphaTest-Glossy.shader", "Shader"},
    {54, "AlphaTest-BumpSpec.shader", "Shader"},
    {60, "Shadow-ScreenBlur.shader", "Shader"},
    {61, "Camera-DepthTexture.shader", "Shader"},
    {62, "Camera-DepthNormalTexture.shader", "Shader"},
    {63, "Internal-PrePassLighting.shader", "Shader"},
    {64, "Internal-PrePassCollectShadows.shader", "Shader"},
    {65, "Internal-CombineDepthNormals.shader", "Shader"},
    {66, "Internal-BlitCopy.shader", "Shader"},
    {100, "Decal.shader", "Shader"},
    {101, "Flare.shader", "Shader"},
    {102, "Internal-Flare.shader", "Shader"},
    {103, "skybox cubed.shader", "Shader"},
    {104, "skybox.shader", "Shader"},
    {105, "Internal-Halo.shader", "Shader"},
    {200, "Particle Add.shader", "Shader"},
    {201, "Particle AddMultiply.shader", "Shader"},
    {202, "Particle AddSmooth.shader", "Shader"},
    {203, "Particle Alpha Blend.shader", "Shader"},
    {205, "Particle Multiply.shader", "Shader"},
    {206, "Particle MultiplyDouble.shader", "Shader"},
    {207, "Particle Premultiply Blend.shader", "Shader"},
    {208, "Particle VertexLit Blended.shader", "Shader"},
    {9000, "Internal-GUITextureClip.shader", "Shader"},
    {9001, "Internal-GUITextureClipText.shader", "Shader"},
    {9002, "Internal-GUITexture.shader", "Shader"},
    {9003, "Internal-GUITextureBlit.shader", "Shader"},
    {10101, "Font.shader", "Shader"},
    // Texture2D
    {10001, "Soft.psd", "Texture2D"},
    {10103, "Arial.ttf", "Texture2D"},
    {10300, "Default-Particle.psd", "Texture2D"},
    {10401, "EscToExit_back.png", "Texture2D"},
    {10402, "EscToExit_text.png", "Texture2D"},
    {11001, "GameSkin/box.png", "Texture2D"},
    {11002, "GameSkin/button active.png", "Texture2D"},
    {11003, "GameSkin/button hover.png", "Texture2D"},
    {11004, "GameSkin/button on hover.png", "Texture2D"},
    {11005, "GameSkin/button on.png", "Texture2D"},
    {11006, "GameSkin/button.png", "Texture2D"},
    {11007, "GameSkin/horizontal scrollbar thumb.png", "Texture2D"},
    {11008, "GameSkin/horizontal scrollbar.png", "Texture2D"},
    {11009, "GameSkin/horizontalslider.png", "Texture2D"},
    {11010, "GameSkin/slider thumb active.png", "Texture2D"},
    {11011, "GameSkin/slider thumb.png", "Texture2D"},
    {11012, "GameSkin/slidert humb hover.png", "Texture2D"},
    {11013, "GameSkin/toggle active.png", "Texture2D"},
    {11014, "GameSkin/toggle hover.png", "Texture2D"},
    {11015, "GameSkin/toggle on hover.png", "Texture2D"},
    {11016, "GameSkin/toggle on.png", "Texture2D"},
    {11017, "GameSkin/toggle on active.png", "Texture2D"},
    {11018, "GameSkin/toggle.png", "Texture2D"},
    {11019, "GameSkin/vertical scrollbar thumb.png", "Texture2D"},
    {11020, "GameSkin/vertical scrollbar.png", "Texture2D"},
    {11021, "GameSkin/verticalslider.png", "Texture2D"},
    {11022, "GameSkin/window on.png", "Texture2D"},
    {11023, "GameSkin/window.png", "Texture2D"},
    {11024, "GameSkin/textfield.png", "Texture2D"},
    {11025, "GameSkin/textfield on.png", "Texture2D"},
    {11026, "GameSkin/textfield hover.png", "Texture2D"},
    // Material
    {10100, "Arial.ttf", "Material"},
    {10301, "Default-Particle.mat", "Material"},
    {10302, "Default-Diffuse.mat", "Material"},
    // Font
    {10102, "Arial.ttf", "Font"},
    // Mesh
    {10200, "Sphere.fbx", "Mesh"},
    {10202, "Cube.fbx", "Mesh"},
    {10203, "Cylinder.fbx", "Mesh"},
    {10204, "Plane.fbx", "Mesh"},
    {10205, "Capsule.fbx", "Mesh"},
    {10206, "New-Cylinder.fbx", "Mesh"},
    {10207, "New-Sphere.fbx", "Mesh"},
    {10208, "New-Capsule.fbx", "Mesh"},
    {10209, "New-Plane.fbx", "Mesh"},
    // MonoBehaviour
    {11000, "GameSkin/GameSkin.guiskin", "MonoBehaviour"},
    // MonoScript
    {12000, "Terrain", "MonoScript"},
    {12001, "GUISkin", "MonoScript"},
};

} // namespace

// ---- ResourceManager ----

template<class TransferFunction>
void ResourceManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // When references are remapped, each entry is passed as a copy under the name "data". A
    // remapper sees every reference, but anything it writes to the copy is dropped, and
    // m_Container keeps its references.
    if constexpr (TransferFunction::kIsRemapping) {
        // The references are reported, never rewritten.
        for (const Container::value_type& entry : m_Container) {
            std::pair<std::string, PPtr<Object>> copy = entry;
            transfer.Transfer(copy, "data");
        }
    } else {
        // Otherwise the whole multimap is read or written, keys and duplicates included.
        transfer.Transfer(m_Container, "m_Container");
    }
}

ResourceManager::Range ResourceManager::GetPathRange(const std::string& path) const
{
    // Only the lookup key is lower-cased, so entries have to be stored under lower-case keys to be
    // found. For example, "Textures/Foo" finds entries stored under "textures/foo".
    return m_Container.equal_range(ToLowerString(path));
}

ResourceManager* GetResourceManager()
{
    return DynamicObjectCast<ResourceManager>(GetManagerByIndex(kResourceManagerSlot));
}

// ---- BuiltinResourceTable ----

InstanceID BuiltinResourceTable::AddResource(int32_t localID, const char* name, const char* className)
{
    // The entry is filled before the persistent manager is asked, so without a manager it keeps
    // instance ID 0.
    Resource resource;
    resource.name = name;
    resource.classID = ClassNameToID(className);
    resource.localID = localID;
    if (PersistentManager* const manager = GetPersistentManager())
        resource.instanceID = manager->InstanceIDForPathAndLocalID(m_ResourcePath, localID);
    // Entries are appended unsorted, so Sort must run before GetResource.
    m_Resources.push_back(resource);
    return resource.instanceID;
}

void BuiltinResourceTable::Sort()
{
    std::sort(m_Resources.begin(), m_Resources.end(), [](const Resource& a, const Resource& b) {
        // Orders by name, then class ID, using std::string ordering, which matches the strcmp
        // comparison GetResource searches with; lower_bound relies on the two orders agreeing.
        return std::tie(a.name, a.classID) < std::tie(b.name, b.classID);
    });
}

Object* BuiltinResourceTable::GetResource(ClassID classID, const char* name)
{
    // A null name finds nothing.
    if (name == nullptr)
        return nullptr;
    // Finds the first entry not ordered before the key, which is the match if one exists.
    const auto found = std::lower_bound(m_Resources.begin(), m_Resources.end(), std::make_pair(name, classID),
                                        [](const Resource& entry, const std::pair<const char*, ClassID>& key) {
                                            const int order = std::strcmp(entry.name.c_str(), key.first);
                                            return order < 0 || (order == 0 && entry.classID < key.second);
                                        });
    // The search can land on a neighbour, so name and class ID are checked exactly; a miss returns
    // null without a log.
    if (found == m_Resources.end() || found->name != name || found->classID != classID)
        return nullptr;
    // Resolving the instance ID loads the object from the built-in file the first time it is asked
    // for.
    Object* const object = PPtrToObject(found->instanceID);
    // An object that loads but is not of the requested class is treated like one that failed to
    // load.
    if (object != nullptr && ObjectIsOfClass(object, classID))
        return object;
    VELTO_ERROR("The resource %s could not be loaded from the resource file!", name);
    return nullptr;
}

BuiltinResourceTable& GetBuiltinResourceTable()
{
    // Created on the first call and kept for the rest of the run.
    static BuiltinResourceTable table;
    return table;
}

void FillBuiltinResourceTable()
{
    BuiltinResourceTable& table = GetBuiltinResourceTable();
    // Clearing first makes a second fill replace the entries instead of doubling them.
    table.Clear();
    // The path must be set before entries are added, since each instance ID is derived from it.
    table.SetResourcePath(kBuiltinResourcesPath);
    for (const BuiltinResourceEntry& entry : kBuiltinResources)
        table.AddResource(entry.localID, entry.name, entry.className);
    // Sorting last puts the table in the order GetResource's binary search needs.
    table.Sort();
}

} // namespace Velto

#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"

#include <map>
#include <string>

namespace Velto {

class Object;

// The assets a level's field and set lines may name, by name: the scene's
// own (textures, materials, audio clips, animation clips, meshes, prefabs,
// skins, fonts) and the engine's built-in ones under their resource names
// ("Default-Diffuse.mat", "Cube.fbx", "Arial.ttf"), and the shaders by the
// names their texts declare. Several assets may share a name if their kinds
// differ; the first added wins among those of one kind. The assets are not
// owned.
class LevelAssetNames {
public:
    void Add(const std::string& name, Object& asset);

    // The first asset of that name whose class is the class or derives from
    // it; for a component class, a game object asset's (a prefab root's)
    // component of that class. Without one, the first asset of the name of any
    // kind, so that callers can tell a wrong kind from an unknown name; null
    // when no asset has the name.
    Object* Find(ClassID classID, const std::string& name) const;
    // As Find, but null unless the result is of the class.
    Object* FindOfClass(ClassID classID, const std::string& name) const;
    // The asset of that name when exactly one has it; else null.
    Object* FindUnique(const std::string& name) const;
    bool Contains(const std::string& name) const { return m_Assets.count(name) != 0; }

private:
    std::multimap<std::string, Object*> m_Assets;   // equal names keep the order they were added in
};

} // namespace Velto

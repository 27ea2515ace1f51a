/*
 * Answers two questions about component classes from tables built lazily in one function-local
 * static: which class IDs a class requires on the same game object, kept ascending, and which
 * class IDs may appear more than once. The first call to GetRequiredComponents or
 * DoesComponentAllowMultiple builds both from the constant name lists, resolving names through the
 * class registry, so it has to come after classes have registered. RegisterComponentRequirement
 * copies each requirement onto every class the registry lists as derived from the requiring one,
 * so lookups need only the exact class ID.
 */
#include "Runtime/Misc/ComponentRequirement.h"

#include "Runtime/BaseClasses/ClassRegistry.h"

#include <algorithm>
#include <map>

namespace Velto {

namespace {

struct RequirementTables {
    std::map<ClassID, std::vector<ClassID>> required;
    std::map<ClassID, bool> allowsMultiple;
    bool built = false;
};

RequirementTables& Tables()
{
    // Constructed on the first call and shared by every function here.
    static RequirementTables tables;
    return tables;
}

struct Requirement {
    const char* requiring;
    const char* required;
};

// In the order they are entered. Names of classes this player does not
// register contribute nothing.
constexpr Requirement kRequirements[] = {
    {"Renderer", "Transform"},
    {"MeshFilter", "Transform"},
    {"ParticleAnimator", "Transform"},
    {"EllipsoidParticleEmitter", "Transform"},
    {"Camera", "Transform"},
    {"Light", "Transform"},
    {"Rigidbody", "Transform"},
    {"GUIElement", "Transform"},
    {"AudioSource", "Transform"},
    {"AudioListener", "Transform"},
    {"Collider", "Transform"},
    {"Joint", "Rigidbody"},
    {"ConstantForce", "Rigidbody"},
    {"FlareLayer", "Camera"},
    {"GUILayer", "Camera"},
    {"Halo", "Transform"},
    {"WorldParticleCollider", "Transform"},
    {"AudioReverbZone", "Transform"},
    {"TextMesh", "Transform"},
    {"AudioLowPassFilter", "AudioBehaviour"},
    {"AudioEchoFilter", "AudioBehaviour"},
    {"AudioDistortionFilter", "AudioBehaviour"},
    {"AudioReverbFilter", "AudioBehaviour"},
    {"AudioHighPassFilter", "AudioBehaviour"},
    {"AudioChorusFilter", "AudioBehaviour"},
};

constexpr const char* kAllowMultiple[] = {
    "HingeJoint", "AudioSource", "MonoBehaviour", "NetworkView", "FixedJoint", "CharacterJoint", "ConfigurableJoint",
    "Skybox",
};

} // namespace

void RegisterComponentRequirement(const char* requiringClassName, const char* requiredClassName)
{
    const ClassID requiring = ClassNameToID(requiringClassName);
    const ClassID required = ClassNameToID(requiredClassName);
    // A name the registry does not know resolves to -1 and the requirement is dropped without a
    // message.
    if (requiring == -1 || required == -1)
        return;
    std::vector<ClassID> derived;
    FindDerivedClasses(requiring, derived, false);
    for (const ClassID classID : derived) {
        std::vector<ClassID>& list = Tables().required[classID];
        // lower_bound keeps each list ascending and free of duplicates: with a list {4, 54},
        // adding 20 inserts between them, while adding 4 again finds an equal entry and changes
        // nothing.
        const auto position = std::lower_bound(list.begin(), list.end(), required);
        if (position == list.end() || *position != required)
            list.insert(position, required);
    }
}

void BuildComponentRequirementTables()
{
    RequirementTables& tables = Tables();
    if (tables.built)
        return;
    // Marked built before filling, so later calls return at once; the clears also drop any
    // requirement registered before this first build.
    tables.built = true;
    tables.required.clear();
    tables.allowsMultiple.clear();
    for (const Requirement& requirement : kRequirements)
        RegisterComponentRequirement(requirement.requiring, requirement.required);
    for (const char* name : kAllowMultiple) {
        const ClassID classID = ClassNameToID(name);
        if (classID != -1)
            tables.allowsMultiple[classID] = true;
    }
}

const std::vector<ClassID>& GetRequiredComponents(ClassID classID)
{
    BuildComponentRequirementTables();
    // Classes with no entry get this empty list, so callers always receive a valid reference.
    static const std::vector<ClassID> kNone;
    const RequirementTables& tables = Tables();
    const auto found = tables.required.find(classID);
    return found != tables.required.end() ? found->second : kNone;
}

bool DoesComponentAllowMultiple(ClassID classID)
{
    BuildComponentRequirementTables();
    const RequirementTables& tables = Tables();
    const auto found = tables.allowsMultiple.find(classID);
    // A class with no entry answers false.
    return found != tables.allowsMultiple.end() && found->second;
}

} // namespace Velto

/*
 * Tests the helpers that scripts use to make and change game objects, each starting from a freshly
 * initialized object model. The helpers create named and primitive game objects, add components by
 * class name or by script type, find script components through their scripting object's class,
 * describe objects for scripts and reset components. Game objects are held in ScopedGameObject,
 * and ConsoleCapture collects the log reports a refusal writes. FakeScriptHost supplies the script
 * classes, the script assets and the mapping from scripting objects to their classes that the add
 * and find helpers consult.
 */
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Misc/GameObjectsForScripts.h"

#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Support/ConsoleCapture.h"
#include "Support/SceneTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Velto {
namespace {

using testing::ElementsAre;
using Testing::ComponentNames;
using Testing::FakeScriptHost;
using Testing::ScopedGameObject;

class GameObjectsForScriptsTests : public testing::Test {
protected:
    // gtest runs SetUp before every test, so each test starts from a newly initialized object
    // model.
    void SetUp() override { Testing::InitializeObjectModelForTests(); }

    // Counts the GameObject instances in the registry; the ID vector is only the required
    // out-parameter and is thrown away.
    static int GameObjectCount()
    {
        std::vector<InstanceID> ids;
        return FindInstanceIDsOfClass(ClassIDs::GameObject, &ids, false);
    }
};

TEST_F(GameObjectsForScriptsTests, ScriptGameObjectHasOneTransform)
{
    ScopedGameObject unnamed(CreateGameObjectForScript(nullptr));
    EXPECT_STREQ(unnamed->GetName(), "New Game Object");
    EXPECT_TRUE(unnamed->IsActive());
    // A game object made for a script carries exactly one component, its Transform.
    EXPECT_THAT(ComponentNames(*unnamed), ElementsAre("Transform"));
    // An empty name is not treated like null: it is kept as given instead of falling back to the
    // default name.
    ScopedGameObject named(CreateGameObjectForScript(""));
    EXPECT_STREQ(named->GetName(), "");
}

TEST_F(GameObjectsForScriptsTests, PrimitivesHaveTheirShapesComponents)
{
    struct Case {
        int32_t type;
        const char* name;
        const char* collider;
    };
    // Cylinder gets a CapsuleCollider like Capsule, and Plane a MeshCollider; every primitive has
    // its components in the order Transform, MeshFilter, collider, MeshRenderer.
    const Case cases[] = {
        {kPrimitiveSphere, "Sphere", "SphereCollider"},   {kPrimitiveCapsule, "Capsule", "CapsuleCollider"},
        {kPrimitiveCylinder, "Cylinder", "CapsuleCollider"}, {kPrimitiveCube, "Cube", "BoxCollider"},
        {kPrimitivePlane, "Plane", "MeshCollider"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* const created = CreatePrimitive(c.type);
        // ASSERT stops this case on null before ScopedGameObject is handed the dereferenced
        // pointer.
        ASSERT_NE(created, nullptr);
        ScopedGameObject primitive(*created);
        EXPECT_STREQ(primitive->GetName(), c.name);
        EXPECT_THAT(ComponentNames(*primitive), ElementsAre("Transform", "MeshFilter", c.collider, "MeshRenderer"));
        // The built-in resource table is empty here: an empty mesh and an
        // empty material slot.
        EXPECT_EQ(primitive->QueryComponent<MeshFilter>()->GetSharedMesh().GetInstanceID(), 0);
        MeshRenderer& renderer = *primitive->QueryComponent<MeshRenderer>();
        // Even with no built-in material the renderer keeps one material slot, whose object has
        // instance ID 0.
        EXPECT_EQ(renderer.GetMaterialCount(), 1);
        EXPECT_EQ(renderer.GetMaterial(0).GetInstanceID(), 0);
    }
    // Type values outside the five above, such as 5 and -1, give null, and the unchanged
    // GameObject count shows that no half-built object is left behind.
    const int before = GameObjectCount();
    EXPECT_EQ(CreatePrimitive(5), nullptr);
    EXPECT_EQ(CreatePrimitive(-1), nullptr);
    EXPECT_EQ(GameObjectCount(), before);
}

TEST_F(GameObjectsForScriptsTests, RefusalsAreLoggedAsLogMessages)
{
    FakeScriptHost host;   // knows no script of that name
    ScopedGameObject gameObject("Target");
    // Capture starts after the game object exists, so only the reports of the two add attempts
    // below are counted.
    Testing::ConsoleCapture capture;
    EXPECT_EQ(AddComponentByClassNameForScript(gameObject.Get(), "Nope"), nullptr);
    // A null game object is refused without any report, which is why exactly one report is
    // expected.
    EXPECT_EQ(AddComponentByClassNameForScript(nullptr, "Rigidbody"), nullptr);
    ASSERT_EQ(capture.Reports().size(), 1u);
    // rfind from position 0 checks that the message starts with this text, whatever follows it.
    EXPECT_EQ(capture.Reports()[0].message.rfind("Can't add component because class 'Nope' doesn't exist!", 0), 0u);
    // The refusal is written at plain log level, not as a warning or an error.
    EXPECT_EQ(capture.Reports()[0].type, kLogTypeLog);
    EXPECT_NE(AddComponentByClassNameForScript(gameObject.Get(), "Rigidbody"), nullptr);
}

TEST_F(GameObjectsForScriptsTests, ScriptTypesAddEngineClassesAndScripts)
{
    FakeScriptHost host;
    // Rigidbody and BoxCollider are marked as engine classes, which map to built-in components;
    // Mover in Game is a script class with no script asset yet.
    FakeScriptHost::FakeScriptClass& rigidbodyClass = host.AddClass("Rigidbody", "VeltoEngine");
    rigidbodyClass.isEngineClass = true;
    FakeScriptHost::FakeScriptClass& boxClass = host.AddClass("BoxCollider", "VeltoEngine");
    boxClass.isEngineClass = true;
    FakeScriptHost::FakeScriptClass& moverClass = host.AddClass("Mover", "Game");

    // The game object starts with only its Transform, so the components after each add can be
    // checked in full.
    ScopedGameObject gameObject("Target", {});
    // A null script type is refused.
    EXPECT_EQ(AddComponentOfScriptType(gameObject.Get(), nullptr), nullptr);
    Component* const rigidbody = AddComponentOfScriptType(gameObject.Get(), rigidbodyClass.Get());
    ASSERT_NE(rigidbody, nullptr);
    EXPECT_EQ(rigidbody->GetClassID(), ClassIDs::Rigidbody);
    EXPECT_THAT(ComponentNames(*gameObject), ElementsAre("Transform", "Rigidbody"));

    // A class without a script asset gets a script made for it.
    Component* const mover = AddComponentOfScriptType(gameObject.Get(), moverClass.Get());
    ASSERT_NE(mover, nullptr);
    // The first Mover add made exactly one script and bound the new behaviour to it.
    ASSERT_EQ(host.createdScripts.size(), 1u);
    EXPECT_EQ(host.behaviourScripts[static_cast<MonoBehaviour*>(mover)], host.createdScripts[0]);
    // A second Mover add succeeds but makes no new script: the script from the first add is
    // reused.
    EXPECT_EQ(AddComponentOfScriptType(gameObject.Get(), moverClass.Get()) != nullptr, true);
    EXPECT_EQ(host.createdScripts.size(), 1u);

    // Capture starts here so only the duplicate report is checked; the first BoxCollider add
    // succeeds and its result is not checked.
    Testing::ConsoleCapture capture;
    AddComponentOfScriptType(gameObject.Get(), boxClass.Get());
    // Unlike the script component Mover, BoxCollider can't be added twice, and the refusal names
    // both the component and the game object.
    EXPECT_EQ(AddComponentOfScriptType(gameObject.Get(), boxClass.Get()), nullptr);
    EXPECT_TRUE(capture.Contains("Can't add component 'BoxCollider' to Target because such a component is already "
                                 "added to the game object!"));
}

TEST_F(GameObjectsForScriptsTests, ScriptComponentsAreFoundByTheirTwinsClass)
{
    FakeScriptHost host;
    // Boss derives from Enemy, and each has its own script asset.
    FakeScriptHost::FakeScriptClass& baseClass = host.AddClass("Enemy", "Game");
    FakeScriptHost::FakeScriptClass& derivedClass = host.AddClass("Boss", "Game");
    derivedClass.parent = &baseClass;
    MonoScript& boss = host.AddScript("Boss", &derivedClass);
    MonoScript& enemy = host.AddScript("Enemy", &baseClass);

    // Zeroed, 8-aligned bytes give a scripting object pointer; only its address is used, as the
    // key in objectClasses that maps it to the Boss class.
    alignas(8) unsigned char twinMemory[64] = {};
    MonoObject* const twin = reinterpret_cast<MonoObject*>(twinMemory);
    host.objectClasses[twin] = &derivedClass;
    {
        ScopedGameObject gameObject("Target");
        // Both components use the Boss script, but a search by the Enemy script finds only the one
        // with a scripting object: the match goes through that object's class Boss up to its
        // parent Enemy.
        Component* const withoutTwin = AddComponent(*gameObject, ClassIDs::MonoBehaviour, &boss);
        Component* const withTwin = AddComponent(*gameObject, ClassIDs::MonoBehaviour, &boss);
        withTwin->SetCachedScriptingObject(twin);
        ASSERT_NE(withoutTwin, nullptr);
        EXPECT_EQ(FindComponentOfClassOrScript(*gameObject, ClassIDs::MonoBehaviour, &enemy), withTwin);
        // A MonoBehaviour search with no script finds nothing, while a built-in class ID with no
        // script finds the Transform.
        EXPECT_EQ(FindComponentOfClassOrScript(*gameObject, ClassIDs::MonoBehaviour, nullptr), nullptr);
        EXPECT_EQ(FindComponentOfClassOrScript(*gameObject, ClassIDs::Transform, nullptr),
                  gameObject->GetTransformPtr());

        // A description is the game object's name followed by the class, qualified with its
        // namespace, in parentheses.
        EXPECT_EQ(DescribeObjectForScript(withTwin), "Target (Game.Boss)");
        EXPECT_EQ(DescribeObjectForScript(gameObject->GetTransformPtr()), "Target (VeltoEngine.Transform)");
        EXPECT_EQ(DescribeObjectForScript(nullptr), "null");
        // With the class's namespace cleared, the description drops both the prefix and the dot.
        derivedClass.space.clear();
        EXPECT_EQ(DescribeObjectForScript(withTwin), "Target (Boss)");
    }
}

TEST_F(GameObjectsForScriptsTests, ResetComponentResetsAndActivatesWithModeZero)
{
    ScopedGameObject gameObject("Target", {});
    Component* const recorder = AddComponent(*gameObject, Testing::RecordingComponent::kClassID);
    ASSERT_NE(recorder, nullptr);
    // Events are cleared after the add, so only those of ResetComponent itself are checked: a
    // single activation with mode 0.
    Testing::SceneEvents().clear();
    ResetComponent(*recorder);
    EXPECT_THAT(Testing::SceneEvents(), ElementsAre("recorder: activate 0"));
}

} // namespace
} // namespace Velto

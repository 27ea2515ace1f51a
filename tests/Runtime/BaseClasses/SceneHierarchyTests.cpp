#include "Runtime/BaseClasses/SceneHierarchy.h"

#include "Runtime/BaseClasses/NullSceneHierarchy.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace Velto {
namespace {

// Zeroed storage standing in for a game object the null hierarchy is handed
// and never looks at, large enough that binding a reference to it is well
// defined.
alignas(std::max_align_t) unsigned char g_UnreadGameObject[4096] = {};

GameObject& UnreadGameObject()
{
    return *reinterpret_cast<GameObject*>(g_UnreadGameObject);
}

// Each call of the null hierarchy with the answer of an object model without
// transforms (false for calls without one).
struct NullHierarchyCall {
    const char* name;
    std::function<bool(SceneHierarchy&)> call;
};

const NullHierarchyCall kNullHierarchyCalls[] = {
    {"AddTransform", [](SceneHierarchy& hierarchy) {
         hierarchy.AddTransform(UnreadGameObject());
         return false;
     }},
    {"GetTransform", [](SceneHierarchy& hierarchy) { return hierarchy.GetTransform(UnreadGameObject()) != nullptr; }},
    {"CollectHierarchy", [](SceneHierarchy& hierarchy) {
         std::vector<Object*> objects;
         return hierarchy.CollectHierarchy(UnreadGameObject(), objects) || !objects.empty();
     }},
    {"PlaceInWorld", [](SceneHierarchy& hierarchy) {
         hierarchy.PlaceInWorld(UnreadGameObject(), Vector3f(1.0f, 2.0f, 3.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
         return false;
     }},
};

TEST(SceneHierarchyTests, TheNullHierarchyKnowsNoTransforms)
{
    Testing::ConsoleCapture quiet;
    NullSceneHierarchy null;
    EXPECT_STREQ(null.GetName(), "null scene hierarchy");
    for (const NullHierarchyCall& c : kNullHierarchyCalls)
        EXPECT_FALSE(c.call(null)) << c.name;
}

TEST(SceneHierarchyTests, TheNullHierarchyLogsOnceThatNoSceneIsInstalled)
{
    Testing::ConsoleCapture capture;
    NullSceneHierarchy null;
    for (int pass = 0; pass < 3; ++pass) {
        for (const NullHierarchyCall& c : kNullHierarchyCalls)
            c.call(null);
    }
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_NE(capture.Reports()[0].message.find("no scene hierarchy is installed"), std::string::npos);
}

TEST(SceneHierarchyTests, InstallingNullBringsBackTheNullHierarchy)
{
    SceneHierarchy* const saved = IsNullSceneHierarchyInstalled() ? nullptr : &GetSceneHierarchy();
    NullSceneHierarchy other;
    SetSceneHierarchy(&other);
    EXPECT_EQ(&GetSceneHierarchy(), &other);
    EXPECT_FALSE(IsNullSceneHierarchyInstalled());
    SetSceneHierarchy(nullptr);
    EXPECT_TRUE(IsNullSceneHierarchyInstalled());
    EXPECT_STREQ(GetSceneHierarchy().GetName(), "null scene hierarchy");
    SetSceneHierarchy(saved);
}

} // namespace
} // namespace Velto

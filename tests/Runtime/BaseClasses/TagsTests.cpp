/*
 * Checks tag and layer naming: the built-in tag numbers and layer names, and how a tag manager
 * reads user tags and duplicate names from its fields and writes its tag list back. User tags are
 * numbered from 20000. Other tests cover finding active game objects by tag, choosing the main
 * camera, and HighestBitIndex. The fixture prepares the object model and the default tags before
 * each test, and two helpers build a tag manager's bytes or read its written tag list back.
 */
#include "Runtime/BaseClasses/Tags.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/BitUtility.h"
#include "Support/ConsoleCapture.h"
#include "Support/SceneTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Velto {
namespace {

using testing::ElementsAre;
using Testing::ScopedGameObject;
using Bytes = std::vector<uint8_t>;

class TagsTests : public testing::Test {
protected:
    void SetUp() override
    {
        Testing::InitializeObjectModelForTests();
        RegisterDefaultTagsAndLayers();
    }
    // Runs the default registration again after every test, since by then a test may have
    // registered user tags or duplicate names.
    void TearDown() override { RegisterDefaultTagsAndLayers(); }

    // The global-manager form of a tag manager: the tag list, then 32 layer names.
    static Bytes TagManagerBytes(std::vector<std::string> tags, std::map<int, std::string> layerNames)
    {
        MemoryWriteSink sink;
        {
            // The transfer lives in its own scope so that it has finished before the sink's bytes
            // are copied out.
            StreamWriteTransfer transfer(sink, 0);
            transfer.Transfer(tags, "tags");
            // Always 32 names: a layer missing from the map gets an empty string, so {4: "Lava"}
            // writes Lava at index 4 and empty names everywhere else.
            for (int layer = 0; layer < 32; ++layer) {
                std::string name = layerNames.count(layer) != 0 ? layerNames[layer] : "";
                transfer.Transfer(name, "layer");
            }
        }
        return Bytes(sink.GetBytes().begin(), sink.GetBytes().end());
    }
    // The tag list at the start of a tag manager's written fields.
    static std::vector<std::string> WrittenTags(TagManager& manager)
    {
        // Only the first field, the tag list, is read back; the layer names after it are ignored.
        const Bytes bytes = Testing::WriteObjectFields(manager);
        MemoryReadSource source(bytes.data(), bytes.size());
        StreamReadTransfer transfer(source, 0);
        std::vector<std::string> tags;
        transfer.Transfer(tags, "tags");
        return tags;
    }
};

TEST_F(TagsTests, BuiltInTagsAndLayersAreNamed)
{
    EXPECT_EQ(StringToTag("Player"), 6);
    EXPECT_EQ(StringToTag("MainCamera"), 5);
    EXPECT_EQ(StringToTag("Untagged"), 0);
    EXPECT_EQ(TagToString(7), "GameController");
    EXPECT_EQ(TagToString(4), "");
    // Lookup is exact: a trailing space or a different case finds nothing and gives -1.
    EXPECT_EQ(StringToTag("Player "), -1);
    EXPECT_EQ(StringToTag("player"), -1);
    EXPECT_EQ(LayerToString(0), "Default");
    EXPECT_EQ(LayerToString(2), "Ignore Raycast");
    EXPECT_EQ(LayerToString(4), "Water");
    EXPECT_EQ(LayerToString(3), "");
    EXPECT_EQ(LayerToString(31), "");
}

TEST_F(TagsTests, LayerIndexPastTheEndIsReported)
{
    Testing::ConsoleCapture capture;
    // Index 31 is the last valid layer; 32 also returns an empty name but, unlike 31, it logs this
    // message.
    EXPECT_EQ(LayerToString(32), "");
    EXPECT_TRUE(capture.Contains("Layer index out of bounds"));
}

TEST_F(TagsTests, ReadingRegistersUserTagsAndWritingEndsWithOneEmptyTag)
{
    struct Case {
        const char* name;
        std::vector<std::string> read;
        std::vector<std::string> written;
    };
    const Case cases[] = {
        {"with the empty entry", {"Enemy", "Pickup", ""}, {"Enemy", "Pickup", ""}},
        {"without it", {"Enemy", "Pickup"}, {"Enemy", "Pickup", ""}},
        {"no user tags", {}, {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Testing::ScopedObject<TagManager> manager = Testing::ScopedObject<TagManager>::Create();
        Testing::ReadObjectFields(*manager.Get(), TagManagerBytes(c.read, {}));
        for (size_t i = 0; i < c.read.size(); ++i)
            EXPECT_EQ(TagToString(20000 + static_cast<uint32_t>(i)), c.read[i]);
        if (!c.read.empty()) {
            EXPECT_EQ(StringToTag(c.read[0]), 20000);
        }
        // The written list always ends in exactly one empty tag: a trailing empty entry read in is
        // not doubled, and an empty list becomes a lone empty tag.
        EXPECT_EQ(WrittenTags(*manager.Get()), c.written);
        EXPECT_EQ(StringToTag("Player"), 6);
    }
}

TEST_F(TagsTests, ReadingKeepsTheBuiltInsAndReportsDuplicates)
{
    Testing::ScopedObject<TagManager> manager = Testing::ScopedObject<TagManager>::Create();
    Testing::ConsoleCapture capture;
    Testing::ReadObjectFields(*manager.Get(), TagManagerBytes({"Player"}, {{4, "Lava"}, {8, "Water"}, {9, "Ground"}}));
    // A user tag named like a built-in still gets its own number, 20000, but the name resolves to
    // the built-in 6.
    EXPECT_EQ(StringToTag("Player"), 6);
    EXPECT_EQ(TagToString(20000), "Player");
    EXPECT_TRUE(capture.Contains("Default GameObject Tag: Player already registered"));
    // Layer 4's built-in name Water beats the name Lava that was read, while layer 8 still takes
    // the duplicate name Water and a notice is logged.
    EXPECT_EQ(LayerToString(4), "Water");
    EXPECT_EQ(LayerToString(8), "Water");
    EXPECT_EQ(LayerToString(9), "Ground");
    EXPECT_TRUE(capture.Contains("Default GameObject BitMask: Water already registered"));
    for (const Testing::ConsoleCapture::Report& report : capture.Reports())
        EXPECT_EQ(report.type, kLogTypeLog);
}

TEST_F(TagsTests, TheFirstRegistrationOfANumberWins)
{
    Testing::ConsoleCapture capture;
    // Registering a taken number keeps the old name for that number but still maps the new name to
    // it.
    RegisterTag(6, "Hero");
    EXPECT_EQ(TagToString(6), "Player");
    EXPECT_EQ(StringToTag("Hero"), 6);   // the new name is still entered
    EXPECT_TRUE(capture.Contains("Default GameObject Tag for name: Hero already registered"));
    RegisterLayer(0, "Ground");
    EXPECT_EQ(LayerToString(0), "Default");
    EXPECT_TRUE(capture.Contains("Default GameObject BitMask for name: Ground already registered"));
}

TEST_F(TagsTests, TagManagerFieldsAreNamedPerLayer)
{
    Testing::ScopedObject<TagManager> manager = Testing::ScopedObject<TagManager>::Create();
    TypeTreeNode root;
    GenerateTypeTree(*manager.Get(), root);
    // One node for the tags plus one per layer: 1 + 32 = 33.
    ASSERT_EQ(root.children.size(), 33u);
    EXPECT_EQ(FindTypeTreeNodeByPath(root, "tags")->metaFlags & 0x800u, 0x800u);
    // Layer 7's node is named Builtin and layer 8's User; the built-in node carries both bits of
    // 0x810, while the user node carries only 0x800.
    EXPECT_EQ(FindTypeTreeNodeByPath(root, "Builtin Layer 7")->metaFlags & 0x810u, 0x810u);
    EXPECT_EQ(FindTypeTreeNodeByPath(root, "User Layer 8")->metaFlags & 0x810u, 0x800u);
    EXPECT_NE(FindTypeTreeNodeByPath(root, "User Layer 31"), nullptr);
}

TEST_F(TagsTests, ActiveGameObjectsAreFoundByTag)
{
    ScopedGameObject untagged("Untagged");
    ScopedGameObject first("First");
    ScopedGameObject second("Second");
    first->SetTag(6);
    second->SetTag(6);
    // With two objects tagged 6, the single lookup returns the one created first.
    EXPECT_EQ(FindActiveGameObjectByTag(6), first.Get());
    EXPECT_EQ(FindActiveGameObjectByTag(0), nullptr);
    EXPECT_EQ(FindActiveGameObjectByTag(6 + 65536), nullptr);
    std::vector<GameObject*> found;
    FindActiveGameObjectsByTag(6, found);
    EXPECT_THAT(found, ElementsAre(first.Get(), second.Get()));
    first->Deactivate(kSetInactive);
    // Only active objects count: once first is inactive, second is found.
    EXPECT_EQ(FindActiveGameObjectByTag(6), second.Get());
}

TEST_F(TagsTests, MainCameraSkipsADisabledCamera)
{
    EXPECT_EQ(FindMainCamera(), nullptr);
    ScopedGameObject disabled("Disabled", {"Camera"});
    ScopedGameObject enabled("Enabled", {"Camera"});
    ScopedGameObject untaggedCamera("Untagged", {"Camera"});
    disabled->SetTag(kMainCameraTag);
    enabled->SetTag(kMainCameraTag);
    disabled->QueryComponent<Camera>()->SetEnabled(false);
    EXPECT_EQ(FindMainCamera(), enabled->QueryComponent<Camera>());
    enabled->QueryComponent<Camera>()->SetEnabled(false);
    // An enabled but untagged camera is never chosen, so with both tagged cameras disabled the
    // result is null.
    EXPECT_EQ(FindMainCamera(), nullptr);
}

TEST_F(TagsTests, HighestBitIndex)
{
    const std::pair<uint32_t, int32_t> cases[] = {
        {0, -1}, {1, 0}, {2, 1}, {12, 3}, {255, 7}, {256, 8}, {65536, 16}, {0x80000000u, 31}, {0xFFFFFFFFu, 31},
    };
    for (const auto& [value, index] : cases) {
        SCOPED_TRACE(value);
        // Worked case: 12 is binary 1100, whose highest set bit is bit 3; 0 has no set bit and
        // gives -1.
        EXPECT_EQ(HighestBitIndex(value), index);
    }
}

} // namespace
} // namespace Velto

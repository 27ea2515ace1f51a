/*
 * Exercises saving and loading of text assets, asset bundles and the shader-name mapper. Each
 * round trip writes objects through a SerializedFileRoundTrip and loads the first one back as a
 * fresh object, so only what the file carries survives. The mapper tests register shaders under
 * names and then check which one a lookup returns. That choice depends on whether a shader is
 * hidden, on the order the shaders were added, on whether it still resolves, and on the legacy
 * name table. The final test feeds the mapper a hand-built byte stream to check which name it
 * keeps when one shader appears twice.
 */
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/ScriptMapper.h"
#include "Runtime/BaseClasses/TextAsset.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Support/ObjectModelTestSupport.h"
#include "Support/SerializedFileBytes.h"
#include "Support/SerializedFileRoundTrip.h"

#include <gtest/gtest.h>

namespace Velto {
namespace {

using Testing::ScopedObject;

// Fixture that starts the object model before any member or derived member creates objects, and
// owns one file helper per test.
class SerializedAssetTests : public testing::Test {
protected:
    // In the constructor: derived fixtures create objects in their member initialisers.
    SerializedAssetTests() { Testing::InitializeObjectModelForTests(); }

    // Writes the objects to a file and loads local ID 1 back through the persistent manager.
    template<class T>
    ScopedObject<T> RoundTrip(const std::vector<Object*>& objects)
    {
        // A failed write is only recorded, not fatal, so the load still runs and its null result
        // is caught by the caller's ASSERT.
        EXPECT_TRUE(m_File.Write(objects));
        return m_File.Load<T>();
    }

    // Shared by every RoundTrip call in a test; each call writes it again before loading.
    Testing::SerializedFileRoundTrip m_File;
};

TEST_F(SerializedAssetTests, TextAssetRoundTrips)
{
    // Name, script text and path are set to non-default values so a field that is not written or
    // not read shows up as a mismatch.
    ScopedObject<TextAsset> source = ScopedObject<TextAsset>::Create();
    source->SetName("readme");
    // A valid multibyte sequence and an embedded newline, neither of which may be altered when
    // binary is not allowed.
    source->SetScript("caf\xC3\xA9 ol\xC3\xA9\nline two", false);
    source->SetPathName("Assets/readme.txt");
    ScopedObject<TextAsset> loaded = RoundTrip<TextAsset>({source.Get()});
    ASSERT_NE(loaded.Get(), nullptr);
    EXPECT_STREQ(loaded->GetName(), "readme");
    EXPECT_EQ(loaded->GetScript(), "caf\xC3\xA9 ol\xC3\xA9\nline two");
    EXPECT_EQ(loaded->GetPathName(), "Assets/readme.txt");
    // No script class was set on the source, so the loaded asset must report an empty class name
    // rather than a leftover value.
    EXPECT_EQ(loaded->GetScriptClassName(), "");
}

TEST_F(SerializedAssetTests, TextThatIsNotUTF8KeepsItsSevenBitBytesUnlessBinary)
{
    // One SetScript call per case: the input text, whether binary is allowed, and the bytes the
    // asset must hold afterwards.
    struct Case {
        const char* name;
        std::string text;
        bool allowBinary;
        std::string stored;
    };
    // With binary refused, bytes outside well-formed 7-bit or UTF-8 text are dropped and the rest
    // kept in order. Examples: the 0xFF byte, byte 127, a trailing lone lead byte, and both bytes
    // of the overlong pair. With binary allowed, the input is stored unchanged.
    const Case cases[] = {
        {"binary refused", "\x41\xFF\x42", false, "\x41\x42"},
        {"binary allowed", "\x41\xFF\x42", true, "\x41\xFF\x42"},
        {"accented UTF-8", "\xC3\xA9t\xC3\xA9", false, "\xC3\xA9t\xC3\xA9"},
        {"byte 127 dropped", "a\x7F\xC3", false, "a"},
        {"overlong form", "\xC0\xAF!", false, "!"},
    };
    // One asset serves every case, so each SetScript must fully replace the previous text rather
    // than append to it.
    ScopedObject<TextAsset> asset = ScopedObject<TextAsset>::Create();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetScript reports success even when it drops bytes, so the check lies in the stored
        // text, not in the return value.
        EXPECT_TRUE(asset->SetScript(c.text, c.allowBinary));
        EXPECT_EQ(asset->GetScript(), c.stored);
    }
    // AssignScript skips the filtering: the 0xFF byte that SetScript drops without binary is
    // stored as given.
    asset->AssignScript("\xFF");
    EXPECT_EQ(asset->GetScript(), "\xFF");
}

TEST_F(SerializedAssetTests, AssetBundleRoundTripsWithDuplicatePaths)
{
    ScopedObject<AssetBundle> bundle = ScopedObject<AssetBundle>::Create();
    ScopedObject<TextAsset> first = ScopedObject<TextAsset>::Create();
    ScopedObject<TextAsset> second = ScopedObject<TextAsset>::Create();
    // A newly created bundle starts with hide flags of 4, and the test pins that value.
    EXPECT_EQ(bundle->GetHideFlags(), 4);
    bundle->SetName("bundle");
    bundle->m_PreloadTable = {PPtr<Object>(first.Get()), PPtr<Object>(second.Get())};
    // Both entries share one key; the container holds duplicates, and the test checks that they
    // come back in insertion order.
    bundle->m_Container.emplace("assets/a.txt", AssetInfo{0, 1, PPtr<Object>(first.Get())});
    bundle->m_Container.emplace("assets/a.txt", AssetInfo{1, 1, PPtr<Object>(second.Get())});
    // The main asset's preload size of 2 differs from the container entries' value of 1, so a
    // mix-up between the two would show.
    bundle->m_MainAsset = AssetInfo{0, 2, PPtr<Object>(second.Get())};
    bundle->m_ScriptCompatibility = {{"Player", "Game", "Assembly-CSharp.dll", 0xDEADBEEF}};

    // The bundle is listed first so that it gets local ID 1, which is what RoundTrip loads; the
    // two text assets come back only through its references.
    ScopedObject<AssetBundle> loaded = RoundTrip<AssetBundle>({bundle.Get(), first.Get(), second.Get()});
    ASSERT_NE(loaded.Get(), nullptr);
    // Preload references must resolve to live objects after loading: positive instance IDs that
    // differ between the two assets.
    const InstanceID firstID = PPtr<Object>(loaded->m_PreloadTable[0]).GetInstanceID();
    const InstanceID secondID = PPtr<Object>(loaded->m_PreloadTable[1]).GetInstanceID();
    EXPECT_GT(firstID, 0);
    EXPECT_NE(firstID, secondID);
    ASSERT_EQ(loaded->m_Container.count("assets/a.txt"), 2u);
    auto it = loaded->m_Container.begin();
    EXPECT_EQ(it->second.asset.GetInstanceID(), firstID);
    // The second entry for the same key must point at the second asset, proving that reading keeps
    // duplicates in stream order.
    EXPECT_EQ((++it)->second.asset.GetInstanceID(), secondID) << "duplicates keep the order read";
    EXPECT_EQ(loaded->m_MainAsset.preloadSize, 2);
    EXPECT_EQ(loaded->m_MainAsset.asset.GetInstanceID(), secondID);
    ASSERT_EQ(loaded->m_ScriptCompatibility.size(), 1u);
    EXPECT_EQ(loaded->m_ScriptCompatibility[0].assemblyName, "Assembly-CSharp.dll");
    EXPECT_EQ(loaded->m_ScriptCompatibility[0].hash, 0xDEADBEEFu);
    TypeTreeNode root;
    // The generated type tree reports version 2 for the bundle type.
    GenerateTypeTree(*loaded.Get(), root);
    EXPECT_EQ(root.version, 2);
    // Bundles opt out of the reference scan, which the test checks on the loaded object.
    EXPECT_TRUE(loaded->SkipsReferenceScan());
}

// Adds shader creation and one mapper to the fixture; the mapper is built in a member initialiser,
// after the base constructor has started the object model.
class ScriptMapperTests : public SerializedAssetTests {
protected:
    // Creates a shader with the given hide flags and keeps it alive in m_Shaders; the raw pointer
    // is valid until that entry is destroyed.
    Shader* MakeShader(int hideFlags)
    {
        m_Shaders.push_back(ScopedObject<Shader>::Create());
        m_Shaders.back()->SetHideFlags(hideFlags);
        return m_Shaders.back().Get();
    }

    std::vector<ScopedObject<Shader>> m_Shaders;
    ScopedObject<ScriptMapper> m_Mapper = ScopedObject<ScriptMapper>::Create();
};

// A hidden shader is returned only when no visible shader has the name. Among hidden ones, the
// first registered wins. Flags of 15 count as hidden here and 5 does not.
TEST_F(ScriptMapperTests, HiddenShadersWinOnlyWhenNothingElseMatches)
{
    Shader* const builtin = MakeShader(15);
    Shader* const scene = MakeShader(0);
    m_Mapper->AddShader(builtin, "Diffuse");
    m_Mapper->AddShader(scene, "Diffuse");
    // The visible shader wins even though the hidden one was registered first under the same name.
    EXPECT_EQ(m_Mapper->LookupShaderByName("Diffuse"), scene);

    Shader* const builtinA = MakeShader(15);
    Shader* const builtinB = MakeShader(15);
    m_Mapper->AddShader(builtinA, "Toon");
    m_Mapper->AddShader(builtinB, "Toon");
    // Both shaders are hidden, so registration order decides and the first one added is returned.
    EXPECT_EQ(m_Mapper->LookupShaderByName("Toon"), builtinA);

    Shader* const flagsOneAndFour = MakeShader(5);   // not all three bits: not hidden
    m_Mapper->AddShader(builtinB, "Glass");
    m_Mapper->AddShader(flagsOneAndFour, "Glass");
    // builtinB is reused under a new name. Flags 5 are not hidden, so that shader wins although it
    // was added second.
    EXPECT_EQ(m_Mapper->LookupShaderByName("Glass"), flagsOneAndFour);
}

TEST_F(ScriptMapperTests, OldNamesFindTheirCurrentShader)
{
    Shader* const specular = MakeShader(0);
    m_Mapper->AddShader(specular, "Specular");
    // " Glossy", with its leading space, is a legacy name; the lookup maps it to the shader
    // registered as "Specular".
    EXPECT_EQ(m_Mapper->LookupShaderByName(" Glossy"), specular);
    // Legacy matching is exact: the name without the space, or the current name with a trailing
    // space, finds nothing.
    EXPECT_EQ(m_Mapper->LookupShaderByName("Glossy"), nullptr);
    EXPECT_EQ(m_Mapper->LookupShaderByName("Specular "), nullptr);

    // A registered name whose shader does not resolve counts as not found.
    Shader* const gone = MakeShader(0);
    // The directly registered " Glossy" shader is destroyed at once, so its own entry no longer
    // resolves and the lookup falls back to the legacy mapping.
    m_Mapper->AddShader(gone, " Glossy");
    m_Shaders.back().Destroy();
    EXPECT_EQ(m_Mapper->LookupShaderByName(" Glossy"), specular);
    // Pins the legacy table at 36 entries, so adding or removing one must be deliberate.
    EXPECT_EQ(std::size(kLegacyShaderNameTable), 36u);
}

TEST_F(ScriptMapperTests, RemovingAShaderForgetsEveryName)
{
    Shader* const shader = MakeShader(0);
    Shader* const other = MakeShader(0);
    m_Mapper->AddShader(shader, "A");
    // Removing a shader that was never added, or a null pointer, reports false and leaves the
    // mapper unchanged.
    EXPECT_FALSE(m_Mapper->RemoveShader(other));
    EXPECT_FALSE(m_Mapper->RemoveShader(nullptr));
    EXPECT_TRUE(m_Mapper->RemoveShader(shader));
    EXPECT_EQ(m_Mapper->LookupShaderByName("A"), nullptr);
    // After removal, both the name lookup and the object-to-name map are empty, with nothing stale
    // left over.
    EXPECT_TRUE(m_Mapper->GetShaders().objectToName.empty());
}

TEST_F(ScriptMapperTests, ReadingKeepsTheFirstNameOfAShader)
{
    // The stream lists this shader twice, under "First" and then "Second"; reading must keep only
    // the first name.
    Shader* const shader = MakeShader(0);
    // Two pairs for the same shader (references as raw instance IDs), each
    // name a length, its characters and padding to 4.
    const auto pair = [&](Testing::ByteBuilder& bytes, const std::string& name) {
        // Each pair is written as the shader's instance ID, a zero word, then the name's length.
        bytes.LE32(static_cast<uint32_t>(shader->GetInstanceID())).LE32(0).LE32(static_cast<uint32_t>(name.size()));
        for (const char c : name)
            bytes.Byte(static_cast<uint8_t>(c));
        // Pads the whole stream to a multiple of 4. Everything before each name is already
        // aligned, so this pads just the name. Example: 4 + 12 + 5 = 21 bytes is padded to 24; the
        // second pair gives 24 + 12 + 6 = 42, padded to 44.
        bytes.ZerosTo((bytes.Size() + 3) / 4 * 4);
    };
    Testing::ByteBuilder bytes;
    // Pair count, read before the pairs.
    bytes.LE32(2);
    pair(bytes, "First");
    pair(bytes, "Second");
    MemoryReadSource source(bytes.Get().data(), bytes.Size());
    StreamReadTransfer transfer(source, 0);
    m_Mapper->TransferRead(transfer);
    EXPECT_FALSE(transfer.IsPastEnd());
    // The reader must consume exactly the 44 bytes built, including the final padding, and not
    // read past the end.
    EXPECT_EQ(transfer.GetPosition(), bytes.Size());
    ASSERT_EQ(m_Mapper->GetShaders().objectToName.size(), 1u);
    // Only one object-to-name entry exists, and it holds the first name read.
    EXPECT_EQ(m_Mapper->GetShaders().objectToName.begin()->second, "First");
    EXPECT_EQ(m_Mapper->LookupShaderByName("First"), shader);
    EXPECT_EQ(m_Mapper->LookupShaderByName("Second"), nullptr);
}

} // namespace
} // namespace Velto

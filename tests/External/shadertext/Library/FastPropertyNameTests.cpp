/*
 * Tests for the FastPropertyName registry, which maps property name strings to integer ids. Plain
 * names get consecutive numbers in registration order. Builtin names and their aliases map to
 * fixed ids in separate high ranges that do not use up plain numbers. GetName turns an id back
 * into text and prints "<noninit>" for any id it does not know. CleanupRegistry forgets every
 * plain name and restarts the numbering. Further tests cover the registry serving as the GPU
 * program parameter name lookup, registration from several threads at once, and serialization,
 * which writes names rather than numbers so that they survive a fresh registry.
 */
#include "External/shadertext/Library/FastPropertyName.h"

#include "External/shadertext/Library/properties.h"
#include "Runtime/GfxDevice/GpuProgramParams.h"
#include "ShaderTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace Velto {
namespace {

using FastPropertyNameTest = Testing::ShaderRuntimeTest;

TEST_F(FastPropertyNameTest, BuiltinNamesCarryTheirTagAndPrintAsTheAliasedName)
{
    const FastPropertyName before = FastPropertyName::LookupOrRegister("_BeforeBuiltins");
    struct Case {
        const char* name;
        uint32_t value;
        const char* printed;
    };
    // An alias and its target name give the same id, and GetName prints the target name for both,
    // e.g. glstate_light2_diffuse and velto_LightColor2 both give 0x40000002.
    const Case cases[] = {
        {"glstate_light2_diffuse", 0x40000000u + 2, "velto_LightColor2"},
        {"velto_LightColor2", 0x40000000u + 2, "velto_LightColor2"},
        {"glstate_light3_attenuation", 0x40000000u + 15, "velto_LightAtten3"},
        {"_glesFogParams", 0x40000000u + 90, "_glesFogParams"},
        {"velto_World2Shadow0", 0x80000000u + 2, "_World2Shadow"},
        {"_LightMatrix0", 0x80000000u + 11, "_LightMatrix0"},
        {"grey", 0xC0000000u + 4, "grey"},
        {"velto_LightmapInd", 0xC0000000u + 10, "velto_LightmapInd"},
    };
    for (const Case& c : cases) {
        const FastPropertyName id = FastPropertyName::LookupOrRegister(c.name);
        EXPECT_EQ(static_cast<uint32_t>(id.index), c.value) << c.name;
        EXPECT_STREQ(FastPropertyName::GetName(id), c.printed) << c.name;
        // A second lookup of the same name must return the same id and must not register it again.
        EXPECT_EQ(FastPropertyName::LookupOrRegister(c.name), id) << c.name;
    }
    // None of them consumed a plain number.
    EXPECT_EQ(FastPropertyName::LookupOrRegister("_AfterBuiltins").index, before.index + 1);
}

TEST_F(FastPropertyNameTest, PlainNamesAreNumberedInOrderAndCaseSensitive)
{
    const FastPropertyName mainTex = FastPropertyName::LookupOrRegister("_MainTex");
    EXPECT_EQ(FastPropertyName::LookupOrRegister("_MainTex"), mainTex);
    // Names are case-sensitive, so "_maintex" is a new name and gets the next number after
    // "_MainTex".
    const FastPropertyName other = FastPropertyName::LookupOrRegister("_maintex");
    EXPECT_EQ(other.index, mainTex.index + 1);
    // The empty string is registered like any other name and takes the number after that.
    const FastPropertyName empty = FastPropertyName::LookupOrRegister("");
    EXPECT_EQ(empty.index, mainTex.index + 2);
    EXPECT_STREQ(FastPropertyName::GetName(mainTex), "_MainTex");
    EXPECT_STREQ(FastPropertyName::GetName(other), "_maintex");
    EXPECT_STREQ(FastPropertyName::GetName(empty), "");
    EXPECT_FALSE(mainTex.IsBuiltin());
}

TEST_F(FastPropertyNameTest, UnknownNumbersPrintAsNonInit)
{
    const FastPropertyName last = FastPropertyName::LookupOrRegister("_Last");
    // A default-constructed id, the number one past the last registration, and an unused slot in a
    // builtin range all print as "<noninit>".
    EXPECT_STREQ(FastPropertyName::GetName(FastPropertyName()), "<noninit>");
    EXPECT_STREQ(FastPropertyName::GetName(FastPropertyName(last.index + 1)), "<noninit>");
    EXPECT_STREQ(FastPropertyName::GetName(FastPropertyName(0x40000000 + 500)), "<noninit>");
}

TEST_F(FastPropertyNameTest, CleanupForgetsNamesAndIsSafeTwice)
{
    const FastPropertyName id = FastPropertyName::LookupOrRegister("_Gone");
    // After cleanup the old id no longer resolves. A second cleanup on an already empty registry
    // is allowed, and numbering restarts at 0.
    FastPropertyName::CleanupRegistry();
    EXPECT_STREQ(FastPropertyName::GetName(id), "<noninit>");
    FastPropertyName::CleanupRegistry();
    EXPECT_EQ(FastPropertyName::LookupOrRegister("_Fresh").index, 0);
}

TEST_F(FastPropertyNameTest, InstalledAsTheProgramParameterNameSeam)
{
    // The program-parameter name lookup returns the same numbers as the registry itself, builtins
    // included: "white" is the first id of the 0xC0000000 range, where "grey" is +4.
    EXPECT_EQ(GetShaderPropertyNames().FindNameID("_Color"), FastPropertyName::LookupOrRegister("_Color").index);
    EXPECT_EQ(GetShaderPropertyNames().FindNameID("white"), static_cast<int32_t>(0xC0000000u));
}

// Materials are read on the loading thread while the main thread registers.
TEST_F(FastPropertyNameTest, RegistrationFromSeveralThreadsGivesOneNumberPerName)
{
    constexpr int kNames = 200;
    // Each of the four threads records the ids it received for the same 200 names, in the same
    // order.
    std::vector<std::vector<int32_t>> seen(4, std::vector<int32_t>(kNames));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &seen] {
            for (int i = 0; i < kNames; ++i)
                seen[t][i] = FastPropertyName::LookupOrRegister(("_Threaded" + std::to_string(i)).c_str()).index;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Every thread must have seen the same id for each name, and each id must print back as its
    // name, so concurrent registrations neither duplicated nor mixed up entries.
    for (int t = 1; t < 4; ++t)
        EXPECT_EQ(seen[t], seen[0]);
    for (int i = 0; i < kNames; ++i)
        EXPECT_EQ(std::string(FastPropertyName::GetName(seen[0][i])), "_Threaded" + std::to_string(i));
}

} // namespace
} // namespace Velto

#include "External/shadertext/Library/FastPropertyNameTransfer.h"
#include "Runtime/Serialize/StreamByteSource.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"

namespace Velto {
namespace {

// The file holds names: a property read in a later run (another registry)
// keeps its name although its number differs.
TEST_F(FastPropertyNameTest, SerializedFormHoldsTheName)
{
    // Registering "_First" makes sure "_Bumpiness" does not get id 0, so that the later read can
    // show the number changing while the name is kept.
    FastPropertyName::LookupOrRegister("_First");
    FastPropertyName written[2] = {FastPropertyName::LookupOrRegister("_Bumpiness"), FastPropertyName::LookupOrRegister("grey")};
    MemoryWriteSink sink;
    {
        StreamWriteTransfer writer(sink, 0);
        for (FastPropertyName& id : written)
            writer.Transfer(id, "m_Name");
    }
    // The size is two length prefixes of 4 bytes, "_Bumpiness" (10 bytes) padded to 12, and "grey"
    // at exactly 4 bytes, so no padding.
    const std::vector<uint8_t> bytes(sink.GetBytes().begin(), sink.GetBytes().end());
    // Length-prefixed "_Bumpiness" (10 bytes) padded to 16, then "grey".
    ASSERT_EQ(bytes.size(), 4u + 12u + 4u + 4u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + 4, 10), "_Bumpiness");

    // After cleanup, "_SomethingElse" takes id 0 in the new registry, so the name read back from
    // the stream must be given id 1.
    FastPropertyName::CleanupRegistry();
    FastPropertyName::LookupOrRegister("_SomethingElse");
    FastPropertyName read[2];
    MemoryReadSource source(bytes.data(), bytes.size());
    {
        StreamReadTransfer reader(source, 0);
        for (FastPropertyName& id : read)
            reader.Transfer(id, "m_Name");
    }
    EXPECT_STREQ(FastPropertyName::GetName(read[0]), "_Bumpiness");
    EXPECT_EQ(read[0].index, 1);
    // The builtin name "grey" reads back to its fixed builtin id whatever the state of the
    // registry.
    EXPECT_EQ(static_cast<uint32_t>(read[1].index), 0xC0000000u + 4);
}

} // namespace
} // namespace Velto

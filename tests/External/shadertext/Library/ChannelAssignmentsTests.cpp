/*
 * Tests for ChannelAssignments, which records which vertex source feeds each vertex input target,
 * and for how a Pass derives those assignments from its fixed-function state and texture stages.
 * The first tests drive Bind, Unbind and the queries directly. The later tests build passes by
 * hand and call ComputeChannels, either without a property sheet or with one that gives a stage
 * texture generation. Each pass is created with new and handed back through Release rather than
 * delete.
 */
#include "External/shadertext/Library/channels.h"

#include "External/shadertext/Library/pass.h"
#include "External/shadertext/Library/texenv.h"
#include "ShaderTestSupport.h"

#include <gtest/gtest.h>

namespace Velto {
namespace {

using namespace ShaderText;
using ChannelAssignmentsTest = Testing::ShaderRuntimeTest;

TEST(ChannelAssignments, DirectlyMappableTable)
{
    struct Case {
        const char* name;
        int source, target;
        bool mappable;
    };
    // A source bound to a non-matching target, such as tangent to ATTR0 or uv0 to 6, is expected
    // to make the set not directly mappable.
    const Case cases[] = {
        {"tangent to texcoord2", kSourceTangent, 7, true},
        {"tangent to ATTR0", kSourceTangent, kTargetAttr0, false},
        {"uv0 to texcoord1", kSourceTexCoord0, 6, false},
        {"colour to colour", kSourceColor, kTargetColor, true},
    };
    for (const Case& c : cases) {
        ChannelAssignments channels;
        channels.Bind(c.source, c.target);
        EXPECT_EQ(channels.IsDirectlyMappable(), c.mappable) << c.name;
        // GetSourceForTarget is checked for every case, mappable or not, so the binding itself is
        // always stored.
        EXPECT_EQ(channels.GetSourceForTarget(c.target), c.source) << c.name;
    }
    // Binding one source to two targets keeps both bindings, and that alone makes the set not
    // directly mappable; unbinding target 6 leaves only the 5 binding and restores mappability.
    ChannelAssignments channels;
    channels.Bind(kSourceTexCoord0, 5);
    channels.Bind(kSourceTexCoord0, 6);
    EXPECT_FALSE(channels.IsDirectlyMappable());
    channels.Unbind(6);
    EXPECT_TRUE(channels.IsDirectlyMappable());
    // The used mask has one bit per source, so TexCoord0 counts once however many targets it
    // feeds.
    EXPECT_EQ(channels.GetUsedChannelMask(), 1u << kSourceTexCoord0);
}

TEST(ChannelAssignments, ParseVertexSourceNames)
{
    EXPECT_EQ(ParseVertexSource("TaNgEnT"), kSourceTangent);
    EXPECT_EQ(ParseVertexSource("texcoord"), kSourceTexCoord0);
    EXPECT_EQ(ParseVertexSource("TEXCOORD1"), kSourceTexCoord1);
    EXPECT_EQ(ParseVertexSource("TexCoord2"), -1);
    EXPECT_EQ(ParseVertexSource("vertex"), kSourceVertex);
}

TEST_F(ChannelAssignmentsTest, FixedFunctionDerivation)
{
    for (const bool lighting : {false, true}) {
        Pass* pass = new Pass(kPassNormal);
        pass->m_State.m_Lighting = lighting;
        pass->m_TextureStages.resize(2);
        pass->m_TextureStages[0].texture = Name("_MainTex");
        pass->m_TextureStages[1].texture = Name("_Detail");
        ChannelAssignments out;
        // Without a sheet, each of the two texture stages is given TexCoord0, and the normal is
        // only bound when lighting is on.
        pass->ComputeChannels(out, nullptr);
        EXPECT_EQ(out.GetSourceForTarget(kTargetVertex), kSourceVertex);
        EXPECT_EQ(out.GetSourceForTarget(5), kSourceTexCoord0);
        EXPECT_EQ(out.GetSourceForTarget(6), kSourceTexCoord0);
        EXPECT_EQ(out.GetSourceForTarget(kTargetNormal), lighting ? kSourceNormal : -1);
        // Two targets share TexCoord0 here, the same case that is not mappable in the table test
        // above.
        EXPECT_FALSE(out.IsDirectlyMappable());
        const uint32_t expected = (1u << kSourceVertex) | (1u << kSourceTexCoord0) | (lighting ? 1u << kSourceNormal : 0u);
        EXPECT_EQ(out.GetUsedChannelMask(), expected);
        pass->Release();
    }
}

// The generic texcoord binding is expanded to one target per stage: stages 0, 1 and 2 land on
// targets 5, 6 and 7.
TEST_F(ChannelAssignmentsTest, GenericTexCoordBindingSpreadsOverStagesWithoutTexGen)
{
    ShaderPropertySheet sheet;
    const char* names[] = {"_A", "_B", "_C"};
    Pass* pass = new Pass(kPassNormal);
    pass->m_TextureStages.resize(3);
    for (int i = 0; i < 3; ++i) {
        pass->m_TextureStages[i].texture = Name(names[i]);
        sheet.GetOrCreateTexEnv(Name(names[i]));
    }
    // Stage 1's texture has sphere-map generation, so it gets no source coordinates and target 6
    // stays unbound.
    sheet.FindTexEnv(Name("_B"))->SetTexGen(kTexGenSphereMap);
    pass->m_Channels.Bind(kSourceTexCoord0, kTargetTexCoord);
    ChannelAssignments out;
    pass->ComputeChannels(out, &sheet);
    EXPECT_EQ(out.GetSourceForTarget(5), kSourceTexCoord0);
    EXPECT_EQ(out.GetSourceForTarget(6), -1);
    EXPECT_EQ(out.GetSourceForTarget(7), kSourceTexCoord0);
    // The generic target itself is cleared once it has been spread over the stages.
    EXPECT_EQ(out.GetSourceForTarget(kTargetTexCoord), -1);
    pass->Release();
}

} // namespace
} // namespace Velto

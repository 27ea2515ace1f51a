/*
 * Tests the Texture base class through TestTexture, a minimal 2D subclass with a fixed 64 x 32
 * data size that records each reload's instance ID in a static list. The fixture installs a
 * RecordingGfxDevice and the texture resources. This lets the tests check ID creation, settings
 * changes and the global anisotropy, mip-skip and resource-recreation switches as recorded device
 * calls or reloads. RecordingUser collects the mip bias and UV scale that a texture pushes to its
 * linked users. A type-tree check and a stream round trip test how the settings are serialized.
 */
#include "Runtime/Graphics/Texture.h"

#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Graphics/TextureResources.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Support/ObjectModelTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Velto {

// A texture of the test: a 2D texture whose data are a size, which counts its
// reloads and writes its settings like the real texture classes.
class TestTexture : public Texture {
    // Registers the class under ID 181 with Texture as its base.
    VELTO_DECLARE_OBJECT_CLASS_WITH_ID(TestTexture, Texture, 181)
    VELTO_DECLARE_TRANSFER()
public:
    using Super::Super;

    int GetDimension() const override { return kTexDim2D; }
    // Returns false for every index, since no test extracts an image.
    bool ExtractImage(ImageReference* destination, int imageIndex) const override { return false; }
    int GetDataWidth() const override { return 64; }
    int GetDataHeight() const override { return 32; }
    bool HasMipMap() const override { return true; }
    // Records the instance ID instead of uploading, so tests can see which textures a global
    // change reloaded.
    void ReloadToGfxDevice() override { s_Reloads.push_back(GetInstanceID()); }

    using Texture::SetUVScale;

    // Shared by all instances; the fixture clears it in SetUp.
    static std::vector<InstanceID> s_Reloads;

protected:
    ~TestTexture() override = default;
};

std::vector<InstanceID> TestTexture::s_Reloads;

VELTO_IMPLEMENT_OBJECT_CLASS(TestTexture, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(TestTexture)

template <class TransferFunction> void TestTexture::Transfer(TransferFunction& transfer)
{
    // Base fields first, then the settings under the name the serialization test looks up.
    Super::Transfer(transfer);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
}

namespace {

using Testing::ScopedObject;

// Registers TestTexture's class declaration with the test object model.
const Testing::TestClassDeclaration kDeclaration(&TestTexture::DeclareClass);

// What a texture environment would receive.
class RecordingUser final : public TextureUser {
public:
    void SetTextureMipBias(float mipBias) override { this->mipBias = mipBias; }
    void SetTextureUVScale(float x, float y) override
    {
        uvScaleX = x;
        uvScaleY = y;
    }

    // A value of -1 marks a value that was never received.
    float mipBias = -1.0f;
    float uvScaleX = -1.0f;
    float uvScaleY = -1.0f;
    // Built from the user itself, so a texture holding the link can call back into it.
    TextureUserLink link {*this};
};

class TextureTest : public testing::Test {
protected:
    void SetUp() override
    {
        Testing::InitializeObjectModelForTests();
        auto device = std::make_unique<RecordingGfxDevice>(kGfxRendererOpenGLES20);
        m_Device = device.get();
        SetGfxDevice(std::move(device));
        // Registers the texture resources so that RecreateGraphicsResources reaches the live
        // textures.
        SetGraphicsResources(&GetTextureResources());
        // The static reload list would otherwise carry entries over from an earlier test.
        TestTexture::s_Reloads.clear();
    }
    void TearDown() override
    {
        // Unregistered before the device goes, the reverse of SetUp.
        SetGraphicsResources(nullptr);
        DestroyGfxDevice();
    }

    // A texture whose ID the device knows, so that settings reach the device.
    ScopedObject<TestTexture> MakeUploadedTexture()
    {
        ScopedObject<TestTexture> texture = ScopedObject<TestTexture>::Create();
        const uint8_t pixel[4] = {};
        // Uploading under the texture's own ID makes the device treat it as valid, so setters
        // reach SetTextureParams.
        m_Device->UploadTexture2D(texture->GetTextureID(), kTexDim2D, pixel, 1, 1, 4, 1, true, 0, 0);
        return texture;
    }

    RecordingGfxDevice* m_Device = nullptr;
};

TEST_F(TextureTest, TakesANewTextureIDFromTheDevice)
{
    ScopedObject<TestTexture> first = ScopedObject<TestTexture>::Create();
    ScopedObject<TestTexture> second = ScopedObject<TestTexture>::Create();
    EXPECT_NE(first->GetTextureID(), 0);
    EXPECT_NE(second->GetTextureID(), first->GetTextureID());
    // Each creation asks the device for one ID.
    EXPECT_EQ(m_Device->CountCalls("CreateTextureID"), 2);
    // With no padded copy the unscaled ID equals the main one, and the GL size equals the 64 x 32
    // data size.
    EXPECT_EQ(first->GetUnscaledTextureID(), first->GetTextureID());
    EXPECT_EQ(first->GetGLWidth(), 64);
    EXPECT_EQ(first->GetGLHeight(), 32);
    EXPECT_TRUE(first->SkipsReferenceScan());

    // Once the device is gone, new textures get ID 0.
    DestroyGfxDevice();
    ScopedObject<TestTexture> withoutDevice = ScopedObject<TestTexture>::Create();
    EXPECT_EQ(withoutDevice->GetTextureID(), 0);
}

TEST_F(TextureTest, SettersApplyOnlyChangedValues)
{
    ScopedObject<TestTexture> texture = MakeUploadedTexture();
    struct Case {
        const char* name;
        void (Texture::*set)(int);
        int value;
        bool applies;
    };
    // The defaults are bilinear, aniso 1 and repeat, so each "same" case repeats the current value
    // and sends nothing.
    const Case cases[] = {
        {"same filter", &Texture::SetFilterMode, kTexFilterBilinear, false},
        {"new filter", &Texture::SetFilterMode, kTexFilterTrilinear, true},
        {"same aniso", &Texture::SetAnisoLevel, 1, false},
        {"new aniso", &Texture::SetAnisoLevel, 4, true},
        {"same wrap", &Texture::SetWrapMode, kTexWrapRepeat, false},
        {"new wrap", &Texture::SetWrapMode, kTexWrapClamp, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Device->ClearCalls();
        (texture.Get()->*c.set)(c.value);
        EXPECT_EQ(m_Device->CountCalls("SetTextureParams"), c.applies ? 1 : 0);
        EXPECT_EQ(m_Device->GetCalls().size(), c.applies ? 2u : 0u);   // validity check, then the parameters
    }
    // The last call carries all three changes: filter 2 (trilinear), wrap 1 (clamp) and aniso 4.
    EXPECT_EQ(m_Device->GetCalls().back(),
        "SetTextureParams(" + std::to_string(texture->GetTextureID()) + ", 2, 2, 1, 4, true)");
}

TEST_F(TextureTest, UsersReceiveMipBiasAndUVScaleWhileLinked)
{
    ScopedObject<TestTexture> texture = MakeUploadedTexture();
    RecordingUser first;
    RecordingUser second;
    texture->AddUser(first.link);
    texture->AddUser(second.link);

    texture->GetSettings().m_MipBias = 1.5f;
    // ApplySettings pushes the mip bias to every linked user.
    texture->ApplySettings();
    EXPECT_EQ(first.mipBias, 1.5f);
    EXPECT_EQ(second.mipBias, 1.5f);

    // An unlinked user gets nothing more, so its UV scale stays at -1.
    first.link.Unlink();
    texture->SetUVScale(0.5f, 0.25f);
    texture->NotifyUVScaleChanged();
    EXPECT_EQ(first.uvScaleX, -1.0f);
    EXPECT_EQ(second.uvScaleX, 0.5f);
    EXPECT_EQ(second.uvScaleY, 0.25f);

    {
        // A user that goes away leaves the list.
        RecordingUser shortLived;
        // The link drops when shortLived is destroyed, so the notification below reaches only
        // users still alive.
        texture->AddUser(shortLived.link);
    }
    texture->NotifyMipBiasChanged();

    // A texture that goes first empties its list.
    texture.Destroy();
    // Destroying the texture unlinks its remaining users.
    EXPECT_FALSE(second.link.IsLinked());
}

TEST_F(TextureTest, LinkMovesToTheTextureItWasAddedToLast)
{
    ScopedObject<TestTexture> first = MakeUploadedTexture();
    ScopedObject<TestTexture> second = MakeUploadedTexture();
    RecordingUser user;
    first->AddUser(user.link);
    // Adding the user to a second texture moves its link, so the first texture's bias of 3 never
    // arrives.
    second->AddUser(user.link);
    first->GetSettings().m_MipBias = 3.0f;
    first->NotifyMipBiasChanged();
    EXPECT_EQ(user.mipBias, -1.0f);
    second->GetSettings().m_MipBias = 2.0f;
    second->NotifyMipBiasChanged();
    EXPECT_EQ(user.mipBias, 2.0f);
}

TEST_F(TextureTest, AnisotropicModeAppliesEveryTexture)
{
    struct Setting {
        int filter;
        int aniso;
    };
    // One texture per setting: bilinear at 1, point at 4, trilinear at 0, and trilinear at 12.
    const Setting settings[]
        = {{kTexFilterBilinear, 1}, {kTexFilterPoint, 4}, {kTexFilterTrilinear, 0}, {kTexFilterTrilinear, 12}};
    std::vector<ScopedObject<TestTexture>> textures;
    for (const Setting& setting : settings) {
        textures.push_back(MakeUploadedTexture());
        textures.back()->GetSettings().m_FilterMode = setting.filter;
        textures.back()->GetSettings().m_Aniso = setting.aniso;
    }
    // The anisotropy each texture gets under each mode.
    const std::pair<int, std::vector<int>> modes[] = {
        {2, {9, 1, 1, 12}},
        {0, {1, 1, 1, 1}},
        {1, {1, 1, 1, 12}},
    };
    // Mode 1 is the default. Under it each texture keeps its aniso, except that point and 0 give
    // 1. Mode 0 gives 1 to all, and mode 2 also raises the bilinear 1 to 9.
    ASSERT_EQ(GetGlobalAnisotropicMode(), 1);
    m_Device->ClearCalls();
    SetGlobalAnisotropicMode(1);
    EXPECT_TRUE(m_Device->GetCalls().empty()) << "the same mode again does nothing";
    for (const auto& [mode, expected] : modes) {
        SCOPED_TRACE(mode);
        m_Device->ClearCalls();
        SetGlobalAnisotropicMode(mode);
        EXPECT_EQ(GetGlobalAnisotropicMode(), mode);
        std::vector<std::string> calls = m_Device->CallsNamed("SetTextureParams");
        // Each mode change reapplies every texture once.
        ASSERT_EQ(calls.size(), textures.size());
        for (size_t i = 0; i < textures.size(); ++i) {
            const std::string expectedCall = "SetTextureParams(" + std::to_string(textures[i]->GetTextureID()) + ", 2, "
                + std::to_string(settings[i].filter) + ", 0, " + std::to_string(expected[i]) + ", true)";
            // The order of the calls is not fixed, so each expected call is searched for.
            EXPECT_NE(std::find(calls.begin(), calls.end(), expectedCall), calls.end()) << expectedCall;
        }
    }
}

TEST_F(TextureTest, MipLevelSkipReloadsWhenAskedAndChanged)
{
    ScopedObject<TestTexture> first = ScopedObject<TestTexture>::Create();
    ScopedObject<TestTexture> second = ScopedObject<TestTexture>::Create();
    ASSERT_EQ(GetGlobalMipLevelSkip(), 0);
    // Setting the current value reloads nothing, even when reloads are asked for.
    SetGlobalMipLevelSkip(0, true);
    EXPECT_TRUE(TestTexture::s_Reloads.empty());
    // A change with false updates the value without reloading.
    SetGlobalMipLevelSkip(1, false);
    EXPECT_EQ(GetGlobalMipLevelSkip(), 1);
    EXPECT_TRUE(TestTexture::s_Reloads.empty());
    // A change with true reloads every live texture, in any order.
    SetGlobalMipLevelSkip(2, true);
    EXPECT_THAT(TestTexture::s_Reloads, testing::UnorderedElementsAre(first->GetInstanceID(), second->GetInstanceID()));
    // Back to 0 without reloads, so the global value does not leak into later tests.
    SetGlobalMipLevelSkip(0, false);
}

TEST_F(TextureTest, RecreatingTheDeviceResourcesReloadsTexturesByInstanceID)
{
    std::vector<ScopedObject<TestTexture>> textures;
    for (int i = 0; i < 3; ++i)
        textures.push_back(ScopedObject<TestTexture>::Create());
    std::vector<InstanceID> expected;
    for (const ScopedObject<TestTexture>& texture : textures)
        expected.push_back(texture->GetInstanceID());
    // Reloads arrive in instance ID order, so the sorted list must match exactly.
    std::sort(expected.begin(), expected.end());

    RecreateGraphicsResources(kReloadTextures);
    EXPECT_EQ(TestTexture::s_Reloads, expected);
    TestTexture::s_Reloads.clear();
    // Releasing render textures does not reload these textures.
    RecreateGraphicsResources(kReleaseRenderTextures);
    EXPECT_TRUE(TestTexture::s_Reloads.empty());
}

TEST_F(TextureTest, ConsistencyClampsAndResetClearsTheLightmapFormat)
{
    ScopedObject<TestTexture> texture = ScopedObject<TestTexture>::Create();
    texture->GetSettings().m_FilterMode = 9;
    texture->GetSettings().m_WrapMode = 4;
    // Out-of-range values are clamped: filter 9 down to trilinear, wrap 4 down to clamp.
    texture->CheckConsistency();
    EXPECT_EQ(texture->GetFilterMode(), kTexFilterTrilinear);
    EXPECT_EQ(texture->GetWrapMode(), kTexWrapClamp);
    texture->SetLightmapFormat(3);
    // Resetting also clears the lightmap format, not just the settings.
    texture->ResetToDefaults();
    EXPECT_EQ(texture->GetLightmapFormat(), 0);
}

TEST_F(TextureTest, SettingsAreSerializedAsGLTextureSettings)
{
    ScopedObject<TestTexture> source = ScopedObject<TestTexture>::Create();
    TypeTreeNode root;
    GenerateTypeTree(*source.Get(), root);
    const TypeTreeNode* settings = FindTypeTreeNodeByPath(root, "m_TextureSettings");
    ASSERT_NE(settings, nullptr);
    // The settings are stored under the type name GLTextureSettings, with four fields in this
    // order.
    EXPECT_EQ(settings->typeName, "GLTextureSettings");
    std::vector<std::string> fields;
    std::vector<std::string> types;
    for (const TypeTreeNode& child : settings->children) {
        fields.push_back(child.fieldName);
        types.push_back(child.typeName);
    }
    EXPECT_THAT(fields, testing::ElementsAre("m_FilterMode", "m_Aniso", "m_MipBias", "m_WrapMode"));
    EXPECT_THAT(types, testing::ElementsAre("int", "int", "float", "int"));

    // The aggregate order is filter, aniso, mip bias and wrap, matching the stored field order.
    source->GetSettings() = {2, 8, -0.5f, 1};
    MemoryWriteSink sink;
    {
        StreamWriteTransfer writer(sink, 0);
        source->TransferWrite(writer);
    }
    const std::vector<uint8_t> bytes(sink.GetBytes().begin(), sink.GetBytes().end());
    ScopedObject<TestTexture> copy = ScopedObject<TestTexture>::Create();
    MemoryReadSource memory(bytes);
    StreamReadTransfer reader(memory, 0);
    copy->TransferRead(reader);
    // The read consumed no more than the written bytes.
    EXPECT_FALSE(reader.IsPastEnd());
    EXPECT_EQ(copy->GetFilterMode(), 2);
    EXPECT_EQ(copy->GetAnisoLevel(), 8);
    EXPECT_EQ(copy->GetSettings().m_MipBias, -0.5f);
    EXPECT_EQ(copy->GetWrapMode(), 1);
}

} // namespace
} // namespace Velto

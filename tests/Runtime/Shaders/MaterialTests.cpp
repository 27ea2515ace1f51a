#include "Runtime/Shaders/Material.h"

#include "External/shadertext/Library/properties.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeNode.h"
#include "Runtime/Shaders/Shader.h"
#include "Support/NullImplementationChecks.h"
#include "Support/ObjectModelTestSupport.h"
#include "Support/SerializedFileRoundTrip.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace Velto {
namespace {

using Testing::ScopedObject;

class MaterialTest : public testing::Test {
protected:
    void SetUp() override
    {
        Testing::InitializeObjectModelForTests();
        SetGfxDevice(std::make_unique<RecordingGfxDevice>(kGfxRendererOpenGLES20));
        ShaderText::InitializeGlobals();
        m_Shader = CreateObjectOfClass<Shader>();
        m_Shader->SetScriptText("Shader \"M\" { Properties { _Gloss (\"G\", Float) = 0.7 _Color (\"C\", Color) = (1,1,1,1) "
                                "_MainTex (\"T\", 2D) = \"white\" {} } SubShader { Tags { \"Queue\" = \"Transparent\" } "
                                "Pass { } } }");
    }

    void TearDown() override
    {
        DeleteObjectInstance(m_Shader);
        CleanupShaderSystem();
        DestroyGfxDevice();
    }

    static FastPropertyName Name(const char* name) { return FastPropertyName::LookupOrRegister(name); }

    Shader* m_Shader = nullptr;
    Testing::SerializedFileRoundTrip m_File;
};

TEST_F(MaterialTest, SavedValuesOverlayTheShaderDefaults)
{
    Material* const material = Material::CreateWithShader(m_Shader, 0);
    EXPECT_STREQ(material->GetName(), "M");
    EXPECT_EQ(material->GetRenderQueue(), 3000);
    material->GetSavedProperties().m_Floats[Name("_Gloss")] = 0.5f;
    material->GetSavedProperties().m_Floats[Name("_Undeclared")] = 2.0f;
    material->BuildPropertySheet();
    const ShaderText::ShaderPropertySheet* sheet = material->GetPropertySheet();
    EXPECT_FLOAT_EQ(*sheet->FindFloat(Name("_Gloss")), 0.5f);
    EXPECT_EQ(sheet->FindFloat(Name("_Undeclared")), nullptr);
    // Not saved: the sheet only, back to the default after a reset.
    material->GetSavedProperties().m_Floats.erase(Name("_Gloss"));
    material->SetFloat(Name("_Gloss"), 0.1f);
    EXPECT_FLOAT_EQ(*material->GetPropertySheet()->FindFloat(Name("_Gloss")), 0.1f);
    EXPECT_EQ(material->GetSavedProperties().m_Floats.count(Name("_Gloss")), 0u);
    EXPECT_EQ(m_Shader->GetUsers().size(), 1u);
    DeleteObjectInstance(material);
    EXPECT_TRUE(m_Shader->GetUsers().empty());
}

TEST_F(MaterialTest, WithoutShaderTheDefaultShaderDraws)
{
    Material* const material = Material::Create(kActivateInstantiated);
    EXPECT_EQ(material->GetShader(), GetDefaultShader());
    EXPECT_EQ(material->GetPassCount(), 1);
    EXPECT_NE(material->SetPass(0), nullptr);
    DeleteObjectInstance(material);
}

TEST_F(MaterialTest, RoundTripsThroughTheWriter)
{
    Material* const material = Material::CreateWithShader(m_Shader, 0);
    material->SetName("Painted");
    material->SetColor(Name("_Color"), ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    material->SetTextureScale(Name("_MainTex"), 2.0f, 3.0f);
    material->SetTextureOffset(Name("_MainTex"), 0.5f, 0.25f);
    ASSERT_TRUE(m_File.Write({material}));
    DeleteObjectInstance(material);
    ScopedObject<Material> loaded = m_File.Load<Material>();
    ASSERT_NE(loaded.Get(), nullptr);
    EXPECT_STREQ(loaded->GetName(), "Painted");
    const VeltoPropertySheet& saved = loaded->GetSavedProperties();
    EXPECT_FLOAT_EQ(saved.m_Colors.at(Name("_Color")).b, 0.75f);
    EXPECT_FLOAT_EQ(saved.m_Floats.at(Name("_Gloss")), 0.7f);
    EXPECT_FLOAT_EQ(saved.m_TexEnvs.at(Name("_MainTex")).m_Scale.y, 3.0f);
    EXPECT_FLOAT_EQ(saved.m_TexEnvs.at(Name("_MainTex")).m_Offset.x, 0.5f);
    TypeTreeNode root;
    GenerateTypeTree(*loaded.Get(), root);
    EXPECT_EQ(root.version, 3);
}

TEST_F(MaterialTest, PropertyBlockStopsAtItsLimits)
{
    Material* const material = Material::CreateWithShader(m_Shader, 0);
    auto put = [](MaterialPropertyBlock& block, int& word, FastPropertyName id, uint32_t kind, int count, float value) {
        block.data[word++] = static_cast<uint32_t>(id.index);
        block.data[word++] = kind;
        for (int i = 0; i < count; ++i) {
            std::memcpy(&block.data[word], &value, sizeof(float));
            ++word;
        }
    };
    MaterialPropertyBlock block;
    int word = 0;
    put(block, word, Name("_A"), 0, 1, 1.0f);
    put(block, word, Name("_B"), 1, 4, 2.0f);
    const int usedBeforeMatrix = word * 4;
    put(block, word, Name("_M"), 2, 16, 3.0f);
    // Used bytes end before the matrix entry is complete: it is not applied.
    block.usedBytes = usedBeforeMatrix + 20;
    material->ApplyPropertyBlock(block);
    const ShaderText::ShaderPropertySheet* sheet = material->GetPropertySheet();
    EXPECT_FLOAT_EQ(*sheet->FindFloat(Name("_A")), 1.0f);
    EXPECT_FLOAT_EQ(sheet->FindVector(Name("_B"))->w, 2.0f);
    EXPECT_EQ(sheet->FindMatrix(Name("_M")), nullptr);

    // A used count beyond the 192 bytes is held to them; an unknown kind ends the walk.
    MaterialPropertyBlock full;
    word = 0;
    for (int i = 0; i < 7; ++i)
        put(full, word, Name("_V"), 1, 4, 4.0f);   // 7 x 24 bytes
    put(full, word, Name("_Last"), 2, 0, 0.0f);   // a matrix entry crossing the end: only its head fits
    full.usedBytes = 100000;
    material->ApplyPropertyBlock(full);
    EXPECT_FLOAT_EQ(material->GetPropertySheet()->FindVector(Name("_V"))->x, 4.0f);
    EXPECT_EQ(material->GetPropertySheet()->FindMatrix(Name("_Last")), nullptr);
    MaterialPropertyBlock unknown;
    word = 0;
    put(unknown, word, Name("_X"), 7, 1, 1.0f);
    put(unknown, word, Name("_Y"), 0, 1, 1.0f);
    unknown.usedBytes = word * 4;
    material->ApplyPropertyBlock(unknown);
    EXPECT_EQ(material->GetPropertySheet()->FindFloat(Name("_Y")), nullptr);
    DeleteObjectInstance(material);
}

TEST_F(MaterialTest, CopyKeepsShaderAndQueueRule)
{
    Material* const source = Material::CreateWithShader(m_Shader, 0);
    source->SetColor(Name("_Color"), ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    Material* const target = Material::Create(kActivateInstantiated);
    target->SetCustomRenderQueue(1234);
    target->CopyPropertiesFromMaterial(*source);
    EXPECT_EQ(target->GetShaderReference().GetInstanceID(), 0);
    EXPECT_EQ(target->GetRenderQueue(), 1234);
    EXPECT_FLOAT_EQ(target->GetPropertySheet()->FindVector(Name("_Color"))->y, 1.0f);
    DeleteObjectInstance(source);
    DeleteObjectInstance(target);
}

// The built-in default material a renderer without one is given: the
// installed materials' answer, and the one installed before comes back.
class OneBuiltinMaterial final : public BuiltinMaterials {
public:
    explicit OneBuiltinMaterial(Material* material)
        : m_Material(material)
        , m_Previous(IsNullBuiltinMaterialsInstalled() ? nullptr : &GetBuiltinMaterials())
    {
        SetBuiltinMaterials(this);
    }
    ~OneBuiltinMaterial() override { SetBuiltinMaterials(m_Previous); }
    OneBuiltinMaterial(const OneBuiltinMaterial&) = delete;
    OneBuiltinMaterial& operator=(const OneBuiltinMaterial&) = delete;

    const char* GetName() const override { return "one test material"; }
    Material* FindDefaultMaterial() override { return m_Material; }

private:
    Material* m_Material;
    BuiltinMaterials* m_Previous;
};

TEST_F(MaterialTest, ARendererWithoutAMaterialGetsTheBuiltinDefault)
{
    ScopedObject<Material> builtin = ScopedObject<Material>::Create();
    OneBuiltinMaterial installed(builtin.Get());
    EXPECT_EQ(Material::GetInstantiated(nullptr, 0), builtin.Get()) << "shared: the material itself";
}

// Without built-in resources no default material is found.
const char* const kNullBuiltinMaterialsAnswers[] = {"none"};

TEST(BuiltinMaterialsTests, TheNullMaterialsFindNoneAndLogOnce)
{
    EXPECT_STREQ(NullBuiltinMaterials().GetName(), "null built-in materials");
    Testing::ExpectTheNullAnswersAndLogsOnce<NullBuiltinMaterials>(
        kNullBuiltinMaterialsAnswers, "no built-in materials are installed", [](BuiltinMaterials& materials, size_t) {
            return std::string(materials.FindDefaultMaterial() == nullptr ? "none" : "found");
        });
}

TEST(BuiltinMaterialsTests, InstallingNullBringsBackTheNullMaterials)
{
    Testing::ExpectInstallingNullBringsBackTheNull<NullBuiltinMaterials>(
        &GetBuiltinMaterials, &SetBuiltinMaterials, &IsNullBuiltinMaterialsInstalled, "null built-in materials");
}

} // namespace
} // namespace Velto

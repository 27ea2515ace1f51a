// The explosion effect's scripts (scripts/gameplay/Assembly-CSharp/Blast*.cs)
// in the script host, tested from C# (managed/): a scene with the game's
// three explosion shaders under their names, the six textures under their
// resource paths, physics, audio and a recording device, and hooks that step
// frames of any length and read what scripts cannot (particles, animator,
// renderer, light and material values).
#include "BehaviourTestSupport.h"
#include "ManagedTestHost.h"
#include "MonoTestHelpers.h"
#include "Support/TestPaths.h"

#include "External/shadertext/Library/properties.h"
#include "External/shadertext/Library/texenv.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioKitFactory.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Kit/SoftwareSystem.h"
#include "Runtime/Audio/Kit/WavFormat.h"
#include "Runtime/Audio/Kit/WavSink.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/ParticleRenderer.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsSDK.h"
#include "Runtime/Export/RandomBindings.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/ScriptMapper.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/XorshiftRandom.h"
#include "Support/ManualClock.h"
#include "Support/ObjectModelTestSupport.h"
#include "Support/RenderTextureTestCaps.h"
#include "Support/ScriptFrameTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace Velto::Testing {
namespace {

// The explosion's scripts, which the controller and the parts add by name.
constexpr const char* kScriptClasses[] = {
    "BlastController", "BlastEmitter", "BlastCoreCloud", "BlastTripleCloud", "BlastRing", "BlastFallout",
    "BlastPlume", "BlastHaze", "BlastFlash", "BlastPush", "BlastDistortion", "BlastAudio", "BlastDebris",
    "PushReceiver",
};

// Each shader file is read from VELTO_GAME_SHADER_DIR in SetUp and registered with the script
// mapper under the name its own text declares, not under the file name.
constexpr const char* kShaderFiles[] = {"ExplosionAdditive.shader", "ExplosionSmoke.shader",
                                        "ExplosionDistortion.shader"};

// Each path becomes a 4x4 ARGB32 texture that is registered in the resource container under this
// path and also named after it.
constexpr const char* kTexturePaths[] = {"explosion/burst", "explosion/smoke", "explosion/plume",
                                         "explosion/fallout", "explosion/haze", "explosion/distortion"};

// Reads the whole file into a string; a file that cannot be opened gives an empty string, which
// then fails the shader-name assertion in SetUp for that file.
std::string ReadText(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// ---- Hooks (ExplosionTestHooks in managed/ExplosionTestSupport.cs) ----

// One player-loop pass of the scripts, the given seconds after the last:
// Start calls, fixed steps with the physics step, Update, LateUpdate and the
// delayed calls (destruction) of each.
void ExplosionTestHooks_Frame(float seconds)
{
    // The clock moves only when the installed clock is a ManualClock; with any other clock,
    // `seconds` is ignored and the frame time comes from that clock.
    if (auto* clock = dynamic_cast<ManualClock*>(&GetTimeManagerClock()))
        clock->now += seconds;
    // Called after the clock moves, so the scripts of this pass see the new frame time.
    GetTimeManager()->UpdateFrameTime();
    // The physics step after each FixedUpdate, as the player runs it.
    Testing::ScriptFrameMarks marks;
    // Runs after each FixedUpdate inside StepScriptFrame, so every fixed step gets exactly one
    // physics step; with no physics manager installed the step is skipped.
    marks.afterFixedUpdate = [] {
        if (PhysicsManager* physics = GetPhysicsManager())
            physics->FixedStep();
    };
    // One call covers the whole loop pass, including Start calls and delayed destruction, in the
    // order StepScriptFrame runs them.
    Testing::StepScriptFrame(marks);
}

// A single physics step with no clock change and no script calls, for tests that need contacts
// resolved between frames.
void ExplosionTestHooks_StepPhysics()
{
    GetPhysicsManager()->FixedStep();
}

void ExplosionTestHooks_SeedRandom(int32_t seed)
{
    // Seeding makes the scripts' random draws repeat from run to run. A negative seed converts
    // modulo 2^32, so -1 becomes 4294967295.
    GetScriptRandomGenerator().Seed(static_cast<uint32_t>(seed));
}

// Image effects need non-power-of-two textures besides render textures.
void ExplosionTestHooks_SetImageEffects(ScriptingBool supported)
{
    // Any nonzero ScriptingBool counts as supported. TearDown resets the graphics caps, so the
    // setting does not outlive a test.
    GetGraphicsCaps().npotSupport = supported != 0 ? 2 : 0;
}

void ExplosionTestHooks_ClearScene()
{
    // Lets a managed test empty the scene between its cases without leaving the fixture.
    DestroyEveryGameObject();
}

int32_t ExplosionTestHooks_ParticleCount(MonoObject* handle)
{
    const ParticleEmitter* emitter = ResolveManagedHandle<ParticleEmitter>(handle);
    // -1 marks a handle that is not an emitter, which keeps it apart from an emitter with no
    // particles.
    return emitter != nullptr ? static_cast<int32_t>(emitter->GetParticles().size()) : -1;
}

// A particle as emitted: position, velocity, and (size, start energy,
// rotation in radians, angular velocity in radians per second).
void ExplosionTestHooks_ParticleAt(MonoObject* handle, int32_t index, Vector3f& outPosition, Vector3f& outVelocity,
                                   Vector4f& outValues)
{
    const ParticleEmitter* emitter = ResolveManagedHandle<ParticleEmitter>(handle);
    // On a bad handle or index the outputs are left as the caller passed them, and the test is
    // marked failed without being stopped.
    if (emitter == nullptr || index < 0 || static_cast<size_t>(index) >= emitter->GetParticles().size()) {
        ADD_FAILURE() << "no particle " << index;
        return;
    }
    const Particle& p = emitter->GetParticles()[static_cast<size_t>(index)];
    outPosition = p.position;
    outVelocity = p.velocity;
    // Packs the particle's scalars in the order the comment above gives: size, start energy,
    // rotation, angular velocity.
    outValues = Vector4f(p.size, p.startEnergy, p.rotation, p.angularVelocity);
}

// (damping, size growth, 0, 0) and the force.
void ExplosionTestHooks_AnimatorValues(MonoObject* handle, Vector4f& outValues, Vector3f& outForce)
{
    const ParticleAnimator* animator = ResolveManagedHandle<ParticleAnimator>(handle);
    if (animator == nullptr) {
        ADD_FAILURE() << "no animator";
        return;
    }
    // The last two components are zero padding so the values fit one Vector4f.
    outValues = Vector4f(animator->GetDamping(), animator->GetSizeGrow(), 0.0f, 0.0f);
    outForce = animator->GetForce();
}

// (render mode, largest size, 0, 0).
void ExplosionTestHooks_RendererValues(MonoObject* handle, Vector4f& outValues)
{
    const ParticleRenderer* renderer = ResolveManagedHandle<ParticleRenderer>(handle);
    if (renderer == nullptr) {
        ADD_FAILURE() << "no particle renderer";
        return;
    }
    // The render mode is passed as its enum value converted to float.
    outValues = Vector4f(static_cast<float>(renderer->GetRenderMode()), renderer->GetMaxParticleSize(), 0.0f, 0.0f);
}

// The renderer's first material as set, without making an instance of it.
MonoObject* ExplosionTestHooks_MaterialOf(MonoObject* handle)
{
    // Reads slot 0 through GetMaterial on the renderer itself. The result is null when the handle
    // is not a renderer or the renderer has no materials.
    const Renderer* renderer = ResolveManagedHandle<Renderer>(handle);
    if (renderer == nullptr || renderer->GetMaterialCount() == 0)
        return nullptr;
    return GetManagedTwin(static_cast<Material*>(renderer->GetMaterial(0)));
}

int32_t ExplosionTestHooks_HideFlagsOf(MonoObject* handle)
{
    // -1 marks a handle that resolves to no object, since real hide flags are never read for it.
    const Object* object = ResolveManagedHandle<Object>(handle);
    return object != nullptr ? object->GetHideFlags() : -1;
}

// (type, range, 0, 0) and the colour.
void ExplosionTestHooks_LightValues(MonoObject* handle, Vector4f& outValues, ColorRGBAf& outColor)
{
    const Light* light = ResolveManagedHandle<Light>(handle);
    if (light == nullptr) {
        ADD_FAILURE() << "no light";
        return;
    }
    // The light type is passed as its enum value converted to float, next to the range.
    outValues = Vector4f(static_cast<float>(light->GetType()), light->GetRange(), 0.0f, 0.0f);
    outColor = light->GetColor();
}

ScriptingBool ExplosionTestHooks_IsEnabled(MonoObject* handle)
{
    const Behaviour* behaviour = ResolveManagedHandle<Behaviour>(handle);
    // False both for a disabled behaviour and for a handle that is not a behaviour.
    return behaviour != nullptr && behaviour->GetEnabled() ? 1 : 0;
}

// Null when the handle is not a material. Each property reader below then reports its value as
// absent.
const ShaderText::ShaderPropertySheet* SheetOf(MonoObject* handle)
{
    Material* const material = ResolveManagedHandle<Material>(handle);
    return material != nullptr ? material->GetPropertySheet() : nullptr;
}

FastPropertyName PropertyOf(MonoString* name)
{
    // LookupOrRegister registers a name it has not seen, so a misspelled property name is not an
    // error: it just finds no value in the sheet.
    return FastPropertyName::LookupOrRegister(ManagedStringToString(name).c_str());
}

// NaN components when the material has no such property.
void ExplosionTestHooks_VectorOf(MonoObject* material, MonoString* name, Vector4f& outValue)
{
    const ShaderText::ShaderPropertySheet* sheet = SheetOf(material);
    const Vector4f* value = sheet != nullptr ? sheet->FindVector(PropertyOf(name)) : nullptr;
    // NaN compares unequal to everything, so a managed test can tell a missing property from one
    // set to zero.
    const float none = std::numeric_limits<float>::quiet_NaN();
    outValue = value != nullptr ? *value : Vector4f(none, none, none, none);
}

float ExplosionTestHooks_FloatOf(MonoObject* material, MonoString* name)
{
    const ShaderText::ShaderPropertySheet* sheet = SheetOf(material);
    const float* value = sheet != nullptr ? sheet->FindFloat(PropertyOf(name)) : nullptr;
    return value != nullptr ? *value : std::numeric_limits<float>::quiet_NaN();
}

MonoObject* ExplosionTestHooks_TextureOf(MonoObject* handle, MonoString* name)
{
    const Material* material = ResolveManagedHandle<Material>(handle);
    return material != nullptr ? GetManagedTwin(material->GetTexture(PropertyOf(name))) : nullptr;
}

// (scale x, scale y, offset x, offset y) of a texture property.
void ExplosionTestHooks_ScaleOffsetOf(MonoObject* material, MonoString* name, Vector4f& outValue)
{
    const ShaderText::ShaderPropertySheet* sheet = SheetOf(material);
    // Null when there is no sheet or the sheet has no texture under this name.
    const ShaderText::TextureProperty* entry = sheet != nullptr ? sheet->FindTexture(PropertyOf(name)) : nullptr;
    const float none = std::numeric_limits<float>::quiet_NaN();
    outValue = Vector4f(none, none, none, none);
    // A texture entry without a texEnv also leaves all four components NaN.
    if (entry != nullptr && entry->texEnv != nullptr) {
        const ShaderText::TexEnv& env = *entry->texEnv;
        outValue = Vector4f(env.GetScaleX(), env.GetScaleY(), env.GetOffsetX(), env.GetOffsetY());
    }
}

MonoObject* ExplosionTestHooks_MakeClip(int32_t frames)
{
    // The same rate as the software format set in SetUp, so the clip plays at its own speed.
    constexpr int32_t kRate = 24000;
    // At least one frame, so zero or a negative count gives a 2-byte clip. For example, 2400
    // frames gives 4800 data bytes, which is 0.1 s at this rate.
    const uint32_t count = static_cast<uint32_t>(std::max(frames, 1));
    // One channel with two data bytes a frame; the header describes the data that the resize then
    // appends.
    std::vector<uint8_t> bytes = AudioKit::MakeWavHeader(kRate, 1, count * 2);
    // The samples are zero, so the clip is silent.
    bytes.resize(bytes.size() + count * 2, 0);
    // Nothing here destroys the clip; TearDown destroys every AudioClip.
    AudioClip* clip = CreateObjectOfClass<AudioClip>();
    clip->SetAudioData(std::move(bytes));
    clip->SetType(AudioKit::kSoundTypeWav);
    clip->LoadSound();
    return GetManagedTwin(clip);
}

int32_t ExplosionTestHooks_OneShotCount(MonoObject* handle)
{
    const AudioSource* source = ResolveManagedHandle<AudioSource>(handle);
    // -1 marks a handle that is not an audio source.
    return source != nullptr ? static_cast<int32_t>(source->GetOneShots().size()) : -1;
}

// The clip of the source's last one-shot; null without one.
MonoObject* ExplosionTestHooks_LastOneShotClip(MonoObject* handle)
{
    const AudioSource* source = ResolveManagedHandle<AudioSource>(handle);
    if (source == nullptr || source->GetOneShots().empty())
        return nullptr;
    // back() is the newest one-shot.
    return GetManagedTwin(source->GetOneShots().back()->clip);
}

float ExplosionTestHooks_Pitch(MonoObject* handle)
{
    const AudioSource* source = ResolveManagedHandle<AudioSource>(handle);
    return source != nullptr ? source->GetPitch() : -1.0f;
}

void ExplosionTestHooks_SetTimeScale(float scale)
{
    // Scales script time from here on; the fixture itself never resets it.
    GetTimeManager()->SetTimeScale(scale);
}

// The script fixture with everything an explosion reaches: tags, a recording
// device with image effects, the shaders and textures, physics and audio.
class ExplosionTests : public ScriptBehaviourTest {
protected:
    static void SetUpTestSuite()
    {
        // Each name is the managed method `ExplosionTestHooks::<name>` that the native function
        // implements. The table is static, so it lives as long as the registration.
        static const InternalCall kCalls[] = {
            {"ExplosionTestHooks::Frame", &ExplosionTestHooks_Frame},
            {"ExplosionTestHooks::StepPhysics", &ExplosionTestHooks_StepPhysics},
            {"ExplosionTestHooks::SeedRandom", &ExplosionTestHooks_SeedRandom},
            {"ExplosionTestHooks::SetImageEffects", &ExplosionTestHooks_SetImageEffects},
            {"ExplosionTestHooks::ClearScene", &ExplosionTestHooks_ClearScene},
            {"ExplosionTestHooks::ParticleCount", &ExplosionTestHooks_ParticleCount},
            {"ExplosionTestHooks::ParticleAt", &ExplosionTestHooks_ParticleAt},
            {"ExplosionTestHooks::AnimatorValues", &ExplosionTestHooks_AnimatorValues},
            {"ExplosionTestHooks::RendererValues", &ExplosionTestHooks_RendererValues},
            {"ExplosionTestHooks::MaterialOf", &ExplosionTestHooks_MaterialOf},
            {"ExplosionTestHooks::HideFlagsOf", &ExplosionTestHooks_HideFlagsOf},
            {"ExplosionTestHooks::LightValues", &ExplosionTestHooks_LightValues},
            {"ExplosionTestHooks::IsEnabled", &ExplosionTestHooks_IsEnabled},
            {"ExplosionTestHooks::VectorOf", &ExplosionTestHooks_VectorOf},
            {"ExplosionTestHooks::FloatOf", &ExplosionTestHooks_FloatOf},
            {"ExplosionTestHooks::TextureOf", &ExplosionTestHooks_TextureOf},
            {"ExplosionTestHooks::ScaleOffsetOf", &ExplosionTestHooks_ScaleOffsetOf},
            {"ExplosionTestHooks::MakeClip", &ExplosionTestHooks_MakeClip},
            {"ExplosionTestHooks::OneShotCount", &ExplosionTestHooks_OneShotCount},
            {"ExplosionTestHooks::LastOneShotClip", &ExplosionTestHooks_LastOneShotClip},
            {"ExplosionTestHooks::Pitch", &ExplosionTestHooks_Pitch},
            {"ExplosionTestHooks::SetTimeScale", &ExplosionTestHooks_SetTimeScale},
        };
        // The function-local static registers the table at most once per process, even if
        // SetUpTestSuite runs again, for example in repeated runs.
        static const bool registered = (RegisterInternalCalls(kCalls), true);
        (void)registered;
    }

    void SetUp() override
    {
        // The base fixture is set up first, before the managers and scripts below are added.
        ScriptBehaviourTest::SetUp();
        RegisterDefaultTagsAndLayers();
        SetRenderTextureTestCaps();
        // Every draw goes to a recording device that reports an OpenGL ES 2.0 renderer.
        SetGfxDevice(std::make_unique<RecordingGfxDevice>(kGfxRendererOpenGLES20));
        // Every class in kScriptClasses passes through Script here, before any test body runs.
        for (const char* className : kScriptClasses)
            Script(className);

        // The mapper is installed in its manager slot before shaders are added to it. TearDown
        // destroys it explicitly because it is held by a raw pointer.
        m_Mapper = CreateObjectOfClass<ScriptMapper>();
        SetManagerByIndex(kScriptMapperSlot, m_Mapper);
        // Captures the quoted name after `Shader`. For example, the text `Shader "FX/Glow" {`
        // gives match[1] == "FX/Glow".
        const std::regex named("Shader \"([^\"]+)\"");
        for (const char* file : kShaderFiles) {
            const std::string text = ReadText(std::string(VELTO_GAME_SHADER_DIR) + "/" + file);
            std::smatch match;
            // On a failure this returns from SetUp, so the textures, physics and audio are not set
            // up for that test.
            ASSERT_TRUE(std::regex_search(text, match, named)) << file;
            Shader* shader = CreateObjectOfClass<Shader>();
            shader->SetScriptText(text);
            m_Mapper->AddShader(shader, match[1]);
        }

        // The textures are put straight into the resource manager's container, keyed by path.
        ResourceManager::Container& container = m_Resources->m_Container;
        for (const char* path : kTexturePaths) {
            Texture2D* texture = CreateObjectOfClass<Texture2D>();
            texture->ResetToDefaults();
            texture->InitTexture(4, 4, kTexFormatARGB32, 0, 1);
            texture->SetName(path);
            PPtr<Object> reference;
            // The container holds a reference by instance ID, not the texture pointer itself.
            reference.SetInstanceID(texture->GetInstanceID());
            container.emplace(path, reference);
        }
        // The resource manager is installed only after its container is filled.
        SetManagerByIndex(kResourceManagerSlot, m_Resources.Get());

        // Without a physics SDK the test stops here, before physics is installed.
        ASSERT_NE(GetPhysicsSDK(), nullptr);
        SetManagerByIndex(kPhysicsManagerSlot, m_Physics.Get());
        m_Physics->ActivateAfterLoad(0);

        // The factory is set before the audio manager is activated. It builds a software system
        // that writes to a WavSink at 24000 Hz, the rate MakeClip uses.
        SetAudioKitFactory([](std::unique_ptr<AudioKit::System>& out) -> AudioKit::Result {
            auto kit = std::make_unique<AudioKit::SoftwareSystem>(std::make_unique<AudioKit::WavSink>());
            kit->setSoftwareFormat(24000);
            out = std::move(kit);
            return AudioKit::kOK;
        });
        SetManagerByIndex(kAudioManagerSlot, m_Audio.Get());
        m_Audio->ActivateAfterLoad(0);
    }

    void TearDown() override
    {
        // Game objects go first, since they hold the sources, renderers and lights. The audio
        // system is stopped before its slot and factory are cleared, and managers leave their
        // slots before the assets they could refer to are destroyed.
        DestroyEveryGameObject();
        DestroyEveryObjectOfClass(ClassIDs::AudioClip);
        m_Audio->StopAudioSystem();
        SetManagerByIndex(kAudioManagerSlot, nullptr);
        SetAudioKitFactory({});
        SetManagerByIndex(kPhysicsManagerSlot, nullptr);
        SetManagerByIndex(kResourceManagerSlot, nullptr);
        DestroyEveryObjectOfClass(ClassIDs::Material);
        DestroyEveryObjectOfClass(ClassIDs::Shader);
        DestroyEveryObjectOfClass(ClassIDs::Texture2D);
        SetManagerByIndex(kScriptMapperSlot, nullptr);
        DestroyObjectImmediately(m_Mapper);
        // The device goes, and the caps are reset to defaults, which undoes
        // SetRenderTextureTestCaps and SetImageEffects.
        DestroyGfxDevice();
        GetGraphicsCaps() = GraphicsCaps();
        ScriptBehaviourTest::TearDown();
    }

    ScriptMapper* m_Mapper = nullptr;
    // The ScopedObject members are created with each fixture instance, so every test gets fresh
    // resource, physics and audio managers.
    ScopedObject<ResourceManager> m_Resources = ScopedObject<ResourceManager>::Create();
    ScopedObject<PhysicsManager> m_Physics = ScopedObject<PhysicsManager>::Create();
    ScopedObject<AudioManager> m_Audio = ScopedObject<AudioManager>::Create();
};

// Four tests share this fixture; each is set up and torn down through ExplosionTests.
VELTO_MANAGED_TEST_F(ExplosionTests, BlastControllerTests)
VELTO_MANAGED_TEST_F(ExplosionTests, BlastEmitterTests)
VELTO_MANAGED_TEST_F(ExplosionTests, BlastCloudPartTests)
VELTO_MANAGED_TEST_F(ExplosionTests, BlastEffectPartTests)

} // namespace
} // namespace Velto::Testing

#pragma once
// The image effects in the script host on the recording device, traced: a
// fixture that adds an effect with its shaders to a camera and renders one
// frame of it with the blit trace on, and the trace parsed into blits (no
// blit may draw into a texture it reads).
#include "BehaviourTestSupport.h"
#include "ManagedTestHost.h"
#include "MonoTestHelpers.h"
#include "Support/TestPaths.h"

#include "External/shadertext/Library/properties.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/File.h"
#include "Support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace Velto::Testing {

inline std::string EffectShader(const char* file)
{
    std::string text;
    EXPECT_TRUE(ReadFileToString(text, std::string(VELTO_IMAGE_EFFECT_SHADER_DIR) + "/" + file)) << file;
    return text;
}

// One traced blit: destination size ("screen" for the back buffer), shader,
// pass and the rest of the line (the material's values).
struct TracedBlit {
    std::string source;
    std::string destination;
    std::string shader;
    int pass = 0;
    std::string values;
};

inline std::vector<TracedBlit> ParseTrace(const ConsoleCapture& capture)
{
    static const std::regex line("(\\S+) -> (\\S+) shader \"([^\"]*)\" pass (-?\\d+)(.*)");
    std::vector<TracedBlit> blits;
    for (const auto& report : capture.Reports()) {
        std::smatch match;
        if (std::regex_search(report.message, match, line))
            blits.push_back({match[1], match[2], match[3], std::stoi(match[4]), match[5]});
        // No blit draws into a texture it reads (undefined on ES 2.0).
        EXPECT_EQ(report.message.find("READS-DESTINATION"), std::string::npos) << report.message;
    }
    return blits;
}

inline int CountPass(const std::vector<TracedBlit>& blits, const std::string& shader, int pass)
{
    return static_cast<int>(std::count_if(blits.begin(), blits.end(), [&](const TracedBlit& blit) {
        return blit.shader == shader && blit.pass == pass;
    }));
}

class EffectTraceTest : public ScriptBehaviourTest {
public:
    void SetUp() override
    {
        ScriptBehaviourTest::SetUp();
        SetGfxDevice(std::make_unique<RecordingGfxDevice>(kGfxRendererOpenGLES20));
        ShaderText::InitializeGlobals();
        m_SavedCaps = GetGraphicsCaps();
        GetGraphicsCaps().hasRenderToTexture = true;
        GetGraphicsCaps().npotSupport = 2;
        GetGraphicsCaps().supportsRenderTextureFormat[RTFormatDepth] = true;
        InitRenderBufferManager();
    }

    void TearDown() override
    {
        SetBlitTraceEnabled(false);
        ScriptBehaviourTest::TearDown();
        for (Object* object : m_Objects) {
            if (FindObjectInRegistry(object->GetInstanceID()) == object)
                DeleteObjectInstance(object);
        }
        RenderTexture::SetActive(nullptr, -1, 0);
        CleanupRenderBufferManager();
        CleanupImageFilters();
        GetGraphicsCaps() = m_SavedCaps;
        DestroyGfxDevice();
    }

    Shader& NewShader(const std::string& text)
    {
        Material* holder = Material::CreateFromShaderText(text, 0);
        m_Objects.push_back(holder);
        return *holder->GetShader();
    }

    // The effect on a camera at the origin looking down +z (near 1, far 100),
    // its shaders assigned by field name.
    MonoBehaviour& NewEffect(const char* className, std::initializer_list<std::pair<const char*, const char*>> shaders)
    {
        GameObject& owner = NewGameObject("Camera");
        Camera* camera = static_cast<Camera*>(AddComponentByClassName(owner, "Camera"));
        camera->SetNear(1.0f);
        camera->SetFar(100.0f);
        MonoBehaviour& effect = AddScript(owner, className);
        for (const auto& [field, file] : shaders)
            SetObject(effect, field, &NewShader(EffectShader(file)));
        return effect;
    }

    static MonoClassField* Field(MonoBehaviour& behaviour, const char* name)
    {
        for (MonoClass* klass = mono_object_get_class(behaviour.GetInstance()); klass != nullptr;
             klass = mono_class_get_parent(klass)) {
            if (MonoClassField* field = mono_class_get_field_from_name(klass, name))
                return field;
        }
        ADD_FAILURE() << "no field " << name;
        return nullptr;
    }

    template<class T> static void Set(MonoBehaviour& behaviour, const char* name, T value)
    {
        if (MonoClassField* field = Field(behaviour, name))
            mono_field_set_value(behaviour.GetInstance(), field, &value);
    }

    template<class T> static T Get(MonoBehaviour& behaviour, const char* name)
    {
        T value{};
        if (MonoClassField* field = Field(behaviour, name))
            mono_field_get_value(behaviour.GetInstance(), field, &value);
        return value;
    }

    static void SetObject(MonoBehaviour& behaviour, const char* name, Object* value)
    {
        if (MonoClassField* field = Field(behaviour, name))
            mono_field_set_value(behaviour.GetInstance(), field, value != nullptr ? GetManagedTwin(value) : nullptr);
    }

    // A parameterless message or OnRenderImage of the effect; false when it threw.
    static bool Call(MonoBehaviour& effect, const char* message, void** arguments = nullptr)
    {
        MonoMethod* method = Method(effect, message);
        if (method == nullptr)
            return false;
        MonoObject* exception = nullptr;
        InvokeManagedMethod(method, effect.GetInstance(), arguments, &exception);
        return exception == nullptr;
    }

    // One frame of the effect from a width x height picture into the screen,
    // traced; false when it threw. Every borrowed texture must be back.
    bool RenderFrame(MonoBehaviour& effect, int width, int height, ConsoleCapture& capture)
    {
        RenderTexture* source = GetRenderBufferManager().GetTempBuffer(width, height, 0, 7, false, false);
        const size_t taken = GetRenderBufferManager().GetTakenCount();
        void* arguments[] = {GetManagedTwin(source), nullptr};
        SetBlitTraceEnabled(true);
        const bool ran = Call(effect, "OnRenderImage", arguments);
        SetBlitTraceEnabled(false);
        EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), taken) << "borrowed textures left out";
        GetRenderBufferManager().ReleaseTempBuffer(source);
        (void)capture;
        return ran;
    }

    static std::set<std::string> Destinations(const std::vector<TracedBlit>& blits)
    {
        std::set<std::string> sizes;
        for (const TracedBlit& blit : blits)
            sizes.insert(blit.destination);
        return sizes;
    }

    std::vector<Object*> m_Objects;
    GraphicsCaps m_SavedCaps;
};

} // namespace Velto::Testing

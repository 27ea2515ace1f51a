// One frame of 100, 1,000 and 10,000 draw calls on the ES 2.0 device: as many
// mesh renderers, each a triangle a few pixels big with a material of its own
// (so that the dynamic batcher merges nothing), lit by one directional light
// through a GLSL forward base pass, rendered by a camera (cull, sort, light
// selection, pass application, draw); against a minimal raw ES 2.0 loop
// drawing the same triangles with the same program: the frame's uniforms and
// bindings set once, each draw's own uniforms (matrices, tint) per draw. Both
// end the frame with glFinish. The engine's overhead per draw is the
// difference of the two times over the draw count, at each size.
// Needs a headless ES 2.0 context (Mesa's llvmpipe).
#include "External/shadertext/Library/FastPropertyName.h"
#include "External/shadertext/Library/properties.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "tests/Support/GlesDeviceTarget.h"
#include "tests/Support/ObjectModelTestSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include <GLES2/gl2.h>

namespace Velto {
namespace {

constexpr int kTargetSize = 256;

#define VELTO_FORWARD_PROGRAM                                                                                          \
    "#ifdef VERTEX\n"                                                                                                  \
    "attribute vec4 _glesVertex;\n"                                                                                    \
    "attribute vec3 _glesNormal;\n"                                                                                    \
    "uniform mat4 glstate_matrix_mvp;\n"                                                                               \
    "uniform mat4 _Object2World;\n"                                                                                    \
    "uniform vec4 _WorldSpaceLightPos0;\n"                                                                             \
    "uniform vec4 _LightColor0;\n"                                                                                     \
    "uniform vec4 velto_SHAr;\n"                                                                                       \
    "uniform vec4 _Tint;\n"                                                                                            \
    "varying lowp vec4 color;\n"                                                                                       \
    "void main() {\n"                                                                                                  \
    "  gl_Position = glstate_matrix_mvp * _glesVertex;\n"                                                              \
    "  vec3 n = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);\n"                                            \
    "  float lit = max(dot(n, _WorldSpaceLightPos0.xyz), 0.0);\n"                                                      \
    "  color = _Tint * vec4(lit * _LightColor0.rgb + velto_SHAr.www, 1.0);\n"                                          \
    "}\n"                                                                                                              \
    "#endif\n"                                                                                                         \
    "#ifdef FRAGMENT\n"                                                                                                \
    "varying lowp vec4 color;\n"                                                                                       \
    "void main() { gl_FragColor = color; }\n"                                                                          \
    "#endif\n"

const char kProgram[] = VELTO_FORWARD_PROGRAM;
const std::string kShaderText = std::string("Shader \"Bench/Forward\" { Properties { _Tint (\"Tint\", Color) = (1,1,1,1) } "
                                            "SubShader { Pass { Tags { \"LightMode\" = \"ForwardBase\" } ZTest Always ZWrite Off\n"
                                            "  Program \"vp\" { SubProgram \"gles \" { \"!!GLES\n") +
                                kProgram + "\" } } } } }";

// A grid about 20 x 12.5 units wide 20 units in front of the camera, so that
// every triangle stays in view at any count: 40 columns half a unit apart at
// 1,000 draws.
int ColumnsFor(int draws)
{
    return static_cast<int>(std::lround(40.0 * std::sqrt(static_cast<double>(draws) / 1000.0)));
}

Vector3f PlaceOf(int i, int draws)
{
    const int columns = ColumnsFor(draws);
    const float spacing = 20.0f / static_cast<float>(columns);
    return Vector3f(-10.0f + spacing * static_cast<float>(i % columns),
                    -6.0f + spacing * static_cast<float>(i / columns), 20.0f);
}

ColorRGBAf TintOf(int i)
{
    return ColorRGBAf(static_cast<float>(i % 7) / 7.0f, static_cast<float>(i % 11) / 11.0f, 0.5f, 1.0f);
}

const Vector3f kTriangle[3] = {{-0.1f, -0.1f, 0.0f}, {0.1f, -0.1f, 0.0f}, {0.0f, 0.1f, 0.0f}};
const Vector3f kNormals[3] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}};

// The scene: the device on its own target (made once), the renderers of one
// draw count with their materials, one light and a camera.
struct ForwardScene {
    Testing::GlesDeviceTarget target;
    bool ready = false;
    Scene* scene = nullptr;
    RenderManager* manager = nullptr;
    Camera* camera = nullptr;
    Mesh* mesh = nullptr;
    Shader* shader = nullptr;
    std::vector<Material*> materials;
    std::vector<GameObject*> gameObjects;   // the light and the camera
    std::vector<GameObject*> renderers;
    int draws = 0;

    ForwardScene()
    {
        Testing::InitializeObjectModelForTests();
        if (!target.Open(false, kTargetSize))
            return;
        ShaderText::InitializeGlobals();
        scene = CreateObjectOfClass<Scene>();
        SetManagerByIndex(kSceneSlot, scene);
        manager = CreateObjectOfClass<RenderManager>();
        SetManagerByIndex(kRenderManagerSlot, manager);
        manager->SetWindowRect(Rectf(0.0f, 0.0f, kTargetSize, kTargetSize));
        mesh = CreateObjectOfClass<Mesh>();
        mesh->SetVertices(kTriangle, 3);
        mesh->SetNormals(kNormals, 3);
        const int32_t indices[3] = {0, 1, 2};
        mesh->SetTrianglesOrStrip(indices, 3, 0, false);
        shader = CreateObjectOfClass<Shader>();
        shader->SetScriptText(kShaderText);
        GameObject& lightObject = CreateGameObjectWithComponents("light", {"Light"});
        lightObject.GetTransformPtr()->SetLocalEulerAngles(Vector3f(20, -10, 0));
        lightObject.QueryComponent<Light>()->SetType(kLightDirectional);
        gameObjects.push_back(&lightObject);
        GameObject& cameraObject = CreateGameObjectWithComponents("camera", {"Camera"});
        gameObjects.push_back(&cameraObject);
        camera = cameraObject.QueryComponent<Camera>();
        camera->SetClearFlags(kCameraClearSolidColor);
        manager->SetCurrentCamera(camera);
        // The culler's pools are made by the first cull: made here, they
        // outlive this scene at exit.
        UpdateQueuedRenderers();
        camera->Cull(camera->GetWorldPosition(), nullptr, false, false);
        ready = true;
    }

    // Replaces the renderers by count new ones.
    void SetDrawCount(int count)
    {
        if (count == draws)
            return;
        DestroyRenderers();
        const FastPropertyName tint = FastPropertyName::LookupOrRegister("_Tint");
        for (int i = 0; i < count; ++i) {
            Material* material = Material::CreateWithShader(shader, 0);
            material->SetColor(tint, TintOf(i));
            materials.push_back(material);
            GameObject& gameObject = CreateGameObjectWithComponents("renderer", {"MeshFilter", "MeshRenderer"});
            gameObject.GetTransformPtr()->SetLocalPosition(PlaceOf(i, count));
            gameObject.QueryComponent<MeshFilter>()->SetSharedMesh(mesh);
            gameObject.QueryComponent<MeshRenderer>()->SetMaterialAt(material, 0);
            renderers.push_back(&gameObject);
        }
        draws = count;
    }

    void DestroyRenderers()
    {
        for (GameObject* gameObject : renderers)
            DestroyObjectImmediately(gameObject);
        UpdateQueuedRenderers();
        for (Material* material : materials)
            DeleteObjectInstance(material);
        renderers.clear();
        materials.clear();
        draws = 0;
    }

    ~ForwardScene()
    {
        if (!ready)
            return;
        DestroyRenderers();
        for (GameObject* gameObject : gameObjects)
            DestroyObjectImmediately(gameObject);
        UpdateQueuedRenderers();
        DeleteObjectInstance(shader);
        DeleteObjectInstance(mesh);
        SetManagerByIndex(kRenderManagerSlot, nullptr);
        SetManagerByIndex(kSceneSlot, nullptr);
        DeleteObjectInstance(manager);
        DeleteObjectInstance(scene);
        target.Close();
    }

    void RenderFrame()
    {
        UpdateQueuedRenderers();
        camera->Cull(camera->GetWorldPosition(), nullptr, false, false);
        camera->Render(kRenderFlagSetRenderTarget, nullptr, std::string());
        glFinish();
    }
};

ForwardScene& GetForwardScene()
{
    static ForwardScene scene;
    return scene;
}

void BM_EngineForwardFrame(benchmark::State& state)
{
    ForwardScene& scene = GetForwardScene();
    if (!scene.ready) {
        state.SkipWithError("no headless ES 2.0 context");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    scene.SetDrawCount(count);
    ResetFrameStats(GetGfxDevice().GetFrameStats());
    scene.RenderFrame();
    const int draws = GetGfxDevice().GetFrameStats().draws.calls;
    for (auto _ : state)
        scene.RenderFrame();
    state.counters["visible"] = static_cast<double>(scene.camera->GetVisibleNodes().size());
    state.counters["draws"] = static_cast<double>(draws);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_EngineForwardFrame)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// ---- The raw floor ----

GLuint Compile(GLenum type, const char* define)
{
    const GLuint shader = glCreateShader(type);
    const char* sources[2] = {define, kProgram};
    glShaderSource(shader, 2, sources, nullptr);
    glCompileShader(shader);
    return shader;
}

// The same program, triangle and per-draw uniforms, issued straight to GL.
// The light's uniforms, the program and the vertex bindings are the same for
// every draw and set once a frame, as a hand-written loop would.
struct RawScene {
    GLuint program = 0;
    GLuint vbo = 0;
    GLuint ibo = 0;
    GLint mvp = -1, objectToWorld = -1, lightPos = -1, lightColor = -1, sh = -1, tint = -1;
    std::vector<Matrix4x4f> mvps;
    std::vector<Matrix4x4f> worlds;
    std::vector<ColorRGBAf> tints;

    int draws = 0;

    explicit RawScene(int count)
        : draws(count)
    {
        const GLuint vs = Compile(GL_VERTEX_SHADER, "#define VERTEX\n");
        const GLuint fs = Compile(GL_FRAGMENT_SHADER, "#define FRAGMENT\n");
        program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glBindAttribLocation(program, 0, "_glesVertex");
        glBindAttribLocation(program, 1, "_glesNormal");
        glLinkProgram(program);
        glDeleteShader(vs);
        glDeleteShader(fs);
        mvp = glGetUniformLocation(program, "glstate_matrix_mvp");
        objectToWorld = glGetUniformLocation(program, "_Object2World");
        lightPos = glGetUniformLocation(program, "_WorldSpaceLightPos0");
        lightColor = glGetUniformLocation(program, "_LightColor0");
        sh = glGetUniformLocation(program, "velto_SHAr");
        tint = glGetUniformLocation(program, "_Tint");
        float vertices[18];
        for (int i = 0; i < 3; ++i) {
            vertices[6 * i + 0] = kTriangle[i].x;
            vertices[6 * i + 1] = kTriangle[i].y;
            vertices[6 * i + 2] = kTriangle[i].z;
            vertices[6 * i + 3] = kNormals[i].x;
            vertices[6 * i + 4] = kNormals[i].y;
            vertices[6 * i + 5] = kNormals[i].z;
        }
        glGenBuffers(1, &vbo);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices, GL_STATIC_DRAW);
        const uint16_t indices[3] = {0, 1, 2};
        glGenBuffers(1, &ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(indices), indices, GL_STATIC_DRAW);
        Matrix4x4f projection;
        projection.SetPerspective(60.0f, 1.0f, 0.3f, 1000.0f);
        for (int i = 0; i < count; ++i) {
            Matrix4x4f world;
            world.SetTranslate(PlaceOf(i, count));
            Matrix4x4f clip;
            MultiplyMatrices4x4(projection, world, clip);
            mvps.push_back(clip);
            worlds.push_back(world);
            tints.push_back(TintOf(i));
        }
    }

    ~RawScene()
    {
        glDeleteBuffers(1, &vbo);
        glDeleteBuffers(1, &ibo);
        glDeleteProgram(program);
    }

    void RenderFrame() const
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glUseProgram(program);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void*>(12));
        glUniform4f(lightPos, 0.3f, 0.3f, -0.9f, 0.0f);
        glUniform4f(lightColor, 1.0f, 1.0f, 1.0f, 1.0f);
        glUniform4f(sh, 0.0f, 0.0f, 0.0f, 0.2f);
        for (int i = 0; i < draws; ++i) {
            glUniformMatrix4fv(mvp, 1, GL_FALSE, mvps[static_cast<size_t>(i)].GetPtr());
            glUniformMatrix4fv(objectToWorld, 1, GL_FALSE, worlds[static_cast<size_t>(i)].GetPtr());
            glUniform4fv(tint, 1, &tints[static_cast<size_t>(i)].r);
            glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, nullptr);
        }
        glFinish();
    }
};

void BM_RawForwardFrame(benchmark::State& state)
{
    ForwardScene& engine = GetForwardScene();   // the same context and target
    if (!engine.ready) {
        state.SkipWithError("no headless ES 2.0 context");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    // The engine device leaves its last vertex-array object bound: take the
    // context back to its default state before touching GL directly.
    GetGfxDevice().InvalidateState();
    {
        const RawScene raw(count);
        raw.RenderFrame();
        for (auto _ : state)
            raw.RenderFrame();
    }
    state.SetItemsProcessed(state.iterations() * count);
    // Hand the context back to the engine device in a known state.
    glUseProgram(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    GetGfxDevice().InvalidateState();
}
BENCHMARK(BM_RawForwardFrame)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace Velto

#pragma once
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Support/MeshTestDevice.h"
#include "Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace Velto::Testing {

// Object model and the mesh test device for one test.
class MeshTest : public testing::Test {
protected:
    void SetUp() override
    {
        InitializeObjectModelForTests();
        auto device = std::make_unique<MeshTestDevice>();
        m_Device = device.get();
        SetGfxDevice(std::move(device));
    }
    void TearDown() override { DestroyGfxDevice(); }

    MeshTestDevice* m_Device = nullptr;
};

// A quad in the xy plane from (x, 0) to (x + 1, 1): 4 vertices, 2 triangles,
// with normals and uv.
inline void MakeQuad(Mesh& mesh, float x = 0.0f)
{
    const Vector3f vertices[] = {{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}, {x + 1, 1, 0}};
    const Vector3f normals[] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    const Vector2f uv[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    const int32_t triangles[] = {0, 1, 2, 2, 1, 3};
    mesh.SetVertices(vertices, 4);
    mesh.SetNormals(normals, 4);
    mesh.SetUv(uv, 4);
    mesh.SetTrianglesOrStrip(triangles, 6, 0, false);
}

} // namespace Velto::Testing

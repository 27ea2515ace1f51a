// libFuzzer target: treats arbitrary bytes as a mesh's field stream (as the
// loader reads it, compressed form included) and, from the second byte on,
// as a compressed mesh alone that is unpacked into a mesh. Bad bytes must end
// in the mesh's error messages, never in a crash or a read out of bounds.
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Filters/Mesh/CompressedMesh.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Serialize/StreamByteSource.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/LogAssert.h"
#include "SerializedFileInspector.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// Everything a read mesh offers must stay inside its arrays.
void UseMesh(Velto::Mesh& mesh)
{
    std::vector<uint32_t> triangles;
    mesh.GetAllTriangles(triangles);
    mesh.RecalculateBounds();
    (void)mesh.GetMaxBoneIndex();
    (void)mesh.GetSkinCache(2);
    Velto::CompressedMesh again;
    again.Compress(mesh, 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        // Reports of refused meshes would drown the fuzzer's own output.
        Velto::SetConsoleStreamOverride(std::fopen("/dev/null", "w"));
        Velto::InitializeObjectModelForTools();
        return true;
    }();
    (void)ready;

    Velto::Mesh* mesh = Velto::CreateObjectOfClass<Velto::Mesh>();
    {
        Velto::MemoryReadSource source(data, size);
        Velto::StreamReadTransfer transfer(source, 0);
        mesh->TransferRead(transfer);
    }
    UseMesh(*mesh);
    Velto::DeleteObjectInstance(mesh);
    if (size > 1) {
        Velto::CompressedMesh compressed;
        Velto::MemoryReadSource source(data + 1, size - 1);
        Velto::StreamReadTransfer transfer(source, 0);
        compressed.Transfer(transfer);
        Velto::Mesh* target = Velto::CreateObjectOfClass<Velto::Mesh>();
        target->SetUse16BitIndices((data[0] & 1) != 0);
        compressed.Decompress(*target);
        UseMesh(*target);
        Velto::DeleteObjectInstance(target);
    }
    return 0;
}

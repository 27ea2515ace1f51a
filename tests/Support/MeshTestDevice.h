/*
 * Provides a graphics device for tests that records calls instead of drawing. Every VBO and
 * dynamic-VBO call appends a formatted line to the device's log, while uploaded vertices are
 * interleaved into memory so tests can inspect the bytes. The device owns each TestVBO from
 * CreateVBO until DeleteVBO erases it, and holds a single TestDynamicVBO for its whole life. Both
 * VBO types keep a reference back to the device, so neither may outlive it. Tests read results
 * through GetLog, LinesStartingWith, CountLog, lastCustomIndices and the dynamic VBO's last*
 * vectors.
 */
#pragma once
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace Velto::Testing {

// The recording device with vertex buffers: VBOs keep the interleaved
// vertices in memory and every VBO and dynamic-chunk call goes into the
// device's log, so mesh, drawing and batching code can be tested without GL.
class MeshTestDevice : public RecordingGfxDevice {
public:
    class TestVBO final : public VBO {
    public:
        explicit TestVBO(MeshTestDevice& device) : m_Device(device) {}
        void UpdateVertexData(const VertexBufferData& data) override
        {
            // The whole description is kept so that GetKeptData and MapVertexStream can use its
            // channel mask later; the vertices are then interleaved into m_Vertices, sized by
            // ComputeVertexDataSize, and the stride that InterleaveVertexChannels returns is
            // stored.
            m_Data = data;
            m_Vertices.resize(static_cast<size_t>(ComputeVertexDataSize(data)));
            m_Stride = InterleaveVertexChannels(data, m_Vertices.data());
            // A new upload clears the lost state set by SetLost.
            m_Lost = false;
            m_Device.Log("UpdateVertexData(mask=%u, vertices=%d)", GetVertexChannelMask(data), data.vertexCount);
        }
        void UpdateIndexData(const VertexBufferData& data) override
        {
            // Only the index fields are replaced, so an index update keeps the vertex description
            // from the last UpdateVertexData.
            m_Data.indices = data.indices;
            m_Data.indexCount = data.indexCount;
            m_Data.indexElementSize = data.indexElementSize;
            m_Device.Log("UpdateIndexData(indices=%d)", data.indexCount);
        }
        void DrawVBO(const ChannelAssigns&, uint32_t firstIndexByte, uint32_t indexCount, int topology,
            uint32_t triangleCount, uint32_t firstVertex, uint32_t vertexCount, uint32_t missingChannels) override
        {
            m_Device.Log("DrawVBO(first=%u, indices=%u, topology=%d, triangles=%u, firstVertex=%u, vertices=%u, "
                         "missing=%u)",
                firstIndexByte, indexCount, topology, triangleCount, firstVertex, vertexCount, missingChannels);
        }
        void DrawCustomIndexed(const ChannelAssigns&, const void* indices, uint32_t indexCount, int topology,
            uint32_t triangleCount, uint32_t firstVertex, uint32_t vertexCount, uint32_t missingChannels) override
        {
            m_Device.Log("DrawCustomIndexed(indices=%u, topology=%d, triangles=%u, firstVertex=%u, vertices=%u, "
                         "missing=%u)",
                indexCount, topology, triangleCount, firstVertex, vertexCount, missingChannels);
            const auto* first = static_cast<const uint16_t*>(indices);
            // Indices are read as 16-bit values, and a null pointer records an empty list; for
            // example, indexCount 6 copies six uint16_t values.
            m_Device.lastCustomIndices.assign(first, first + (first != nullptr ? indexCount : 0));
        }
        // Like the ES 2.0 buffers: only a dynamic VBO holding vertices maps.
        bool MapVertexStream(VertexBufferData& outData) override
        {
            // Mapping is refused for non-dynamic usage, after SetLost, or before any vertices have
            // been uploaded, and each refusal is logged so tests can count them.
            if (GetUsage() != kVBOUsageDynamic || m_Lost || m_Vertices.empty()) {
                m_Device.Log("MapVertexStream() refused");
                return false;
            }
            // Points the caller's channel pointers into m_Vertices for the stored channel mask, so
            // writes through them change the bytes that GetVertices returns.
            SetInterleavedChannelPointers(GetVertexChannelMask(m_Data), reinterpret_cast<uintptr_t>(m_Vertices.data()),
                outData.channels);
            m_Mapped = true;
            m_Device.Log("MapVertexStream()");
            return true;
        }
        void UnmapVertexStream() override
        {
            m_Mapped = false;
            m_Device.Log("UnmapVertexStream()");
        }
        bool IsVertexBufferLost() const override { return m_Lost; }
        // Returns 0 without touching outData.
        int MapVertexStreamForRead(VertexBufferData&) override { return 0; }
        bool GetKeptData(VertexBufferData& outData) const override
        {
            // Always succeeds and gives the last vertex and index description, not the interleaved
            // bytes.
            outData = m_Data;
            return true;
        }
        // Counts only the interleaved vertex bytes; indices are not included.
        int GetMemorySize() const override { return static_cast<int>(m_Vertices.size()); }

        const std::vector<uint8_t>& GetVertices() const { return m_Vertices; }
        void SetLost() { m_Lost = true; }

    private:
        MeshTestDevice& m_Device;
        VertexBufferData m_Data;
        std::vector<uint8_t> m_Vertices;
        bool m_Lost = false;
    };

    class TestDynamicVBO final : public DynamicVBO {
    public:
        explicit TestDynamicVBO(MeshTestDevice& device) : m_Device(device) {}
        void DrawChunk(const ChannelAssigns&, uint32_t triangleCount) override
        {
            // The chunk fields belong to the DynamicVBO base and hold whatever was written for the
            // chunk before this draw.
            m_Device.Log("DrawChunk(mask=%u, vertices=%u, indices=%u, primitive=%d, triangles=%u)",
                m_ChunkChannelMask, m_LastVertexCount, m_LastIndexCount, m_PrimitiveType, triangleCount);
            // Copies vertex count times stride bytes; for example, 4 vertices with a stride of 24
            // copy 96 bytes.
            const size_t vertexBytes = static_cast<size_t>(m_LastVertexCount) * m_Stride;
            lastVertices.assign(static_cast<uint8_t*>(m_VertexMemory), static_cast<uint8_t*>(m_VertexMemory) + vertexBytes);
            const uint16_t* indices = static_cast<uint16_t*>(m_IndexMemory);
            // Indices are read as 16-bit values, and a null index memory gives an empty list.
            lastIndices.assign(indices, indices + (indices != nullptr ? m_LastIndexCount : 0));
        }
        std::vector<uint8_t> lastVertices;
        std::vector<uint16_t> lastIndices;

    private:
        MeshTestDevice& m_Device;
    };

    // Reports itself to the recording base as an OpenGL ES 2.0 renderer.
    MeshTestDevice() : RecordingGfxDevice(kGfxRendererOpenGLES20), m_DynamicVBO(*this) {}

    VBO* CreateVBO() override
    {
        // The device keeps ownership, and the raw pointer it returns stays valid until DeleteVBO.
        m_VBOs.push_back(std::make_unique<TestVBO>(*this));
        return m_VBOs.back().get();
    }
    void DeleteVBO(VBO* vbo) override
    {
        // Erases by pointer identity and destroys the VBO; a pointer the device did not create
        // matches nothing and is ignored.
        std::erase_if(m_VBOs, [vbo](const std::unique_ptr<TestVBO>& kept) { return kept.get() == vbo; });
    }
    DynamicVBO* GetDynamicVBO() override { return &m_DynamicVBO; }
    TestDynamicVBO& GetTestDynamicVBO() { return m_DynamicVBO; }

    // The printf check counts the implicit this as argument 1, so the format is argument 2 and the
    // variadic arguments start at 3.
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        // vsnprintf writes at most 255 characters plus the terminator, so longer lines are cut
        // off.
        char line[256];
        va_list args;
        va_start(args, format);
        std::vsnprintf(line, sizeof(line), format, args);
        va_end(args);
        m_Log.push_back(line);
    }
    std::vector<std::string>& GetLog() { return m_Log; }
    // The indices of the last DrawCustomIndexed.
    std::vector<uint16_t> lastCustomIndices;
    // The log lines that start with the prefix, in order.
    std::vector<std::string> LinesStartingWith(const std::string& prefix) const
    {
        std::vector<std::string> lines;
        for (const std::string& line : m_Log) {
            // rfind starting at position 0 only tests whether the line begins with the prefix; an
            // empty prefix matches every line.
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line);
        }
        return lines;
    }
    int CountLog(const std::string& prefix) const
    {
        // Uses the same prefix test as LinesStartingWith, counting the lines instead of copying
        // them.
        int count = 0;
        for (const std::string& line : m_Log)
            count += line.rfind(prefix, 0) == 0 ? 1 : 0;
        return count;
    }

private:
    // unique_ptr keeps each VBO at a fixed address while the vector grows, so the pointers
    // CreateVBO handed out stay valid.
    std::vector<std::unique_ptr<TestVBO>> m_VBOs;
    TestDynamicVBO m_DynamicVBO;
    std::vector<std::string> m_Log;
};

} // namespace Velto::Testing

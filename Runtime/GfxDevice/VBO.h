#pragma once
#include "Runtime/Utilities/LinkedList.h"

#include <cstddef>
#include <cstdint>

namespace Velto {

class ChannelAssigns;

// Mesh vertex channels; a channel mask has bit c set for channel c.
enum VertexChannel : int32_t {
    kVertexChannelPosition = 0,    // 3 floats
    kVertexChannelNormal = 1,      // 3 floats
    kVertexChannelColor = 2,       // 4 unsigned bytes
    kVertexChannelTexCoord0 = 3,   // 2 floats
    kVertexChannelTexCoord1 = 4,   // 2 floats
    kVertexChannelTangent = 5,     // 4 floats
    kVertexChannelCount = 6,
};
constexpr uint32_t kVertexChannelMaskAll = (1u << kVertexChannelCount) - 1;

// The geometry a mesh hands to a VBO, and what a VBO keeps of it. In a mesh's
// description the channels are separate tightly packed arrays; inside a VBO
// the channel pointers address the interleaved vertices, either as CPU
// addresses or as byte offsets into the bound GL buffer.
struct VertexBufferData {
    void* channels[kVertexChannelCount] = {};
    void* indices = nullptr;
    int32_t indexElementSize = 2;
    int32_t meshWords[6] = {};   // the mesh's own; copied, never read here
    int32_t vertexCount = 0;
    int32_t indexCount = 0;
};

// ---- Vertex channel layout (every vertex path shares it) ----

// Bytes of one element of the channel; 0 outside 0-5.
int GetVertexChannelSize(int channel);
// Channels whose pointer is set.
uint32_t GetVertexChannelMask(const VertexBufferData& data);
// Sum of the sizes of the masked channels: the interleaved stride.
int GetVertexStride(uint32_t channelMask);
// Vertex count x stride of the present channels.
int ComputeVertexDataSize(const VertexBufferData& data);
// Writes the present channels of every vertex, in channel order without
// padding, to destination (ComputeVertexDataSize bytes); colours get their
// first and third bytes exchanged when the caps ask for BGRA colours.
// Returns the stride.
int InterleaveVertexChannels(const VertexBufferData& data, void* destination);
// Channel pointers into interleaved vertices of the masked channels starting
// at base (an address or a buffer offset); the others null.
void SetInterleavedChannelPointers(uint32_t channelMask, uintptr_t base, void* outChannels[kVertexChannelCount]);

// A mesh's geometry on the graphics device: the interleaved vertices and the
// triangle indices, ready to draw. Made by GfxDevice::CreateVBO, refilled by
// its owner when the mesh changes, drawn in sub-ranges with a pass's channel
// assignment. Every live VBO is in the global VBO list. Main thread only.
class VBO {
public:
    VBO();
    virtual ~VBO();
    VBO(const VBO&) = delete;
    VBO& operator=(const VBO&) = delete;

    // (Re)builds the interleaved vertices and the device buffers.
    virtual void UpdateVertexData(const VertexBufferData& data) = 0;
    // Takes the index fields of the description.
    virtual void UpdateIndexData(const VertexBufferData& data) = 0;
    // Draws indexCount of the VBO's own indices from the byte offset; topology
    // 0 triangles, any other a strip. The triangle and vertex counts feed the
    // frame statistics; missingChannels are channels the data lack.
    virtual void DrawVBO(const ChannelAssigns& assigns, uint32_t firstIndexByte, uint32_t indexCount, int topology,
        uint32_t triangleCount, uint32_t firstVertex, uint32_t vertexCount, uint32_t missingChannels)
        = 0;
    // The same with caller-supplied 16-bit indices in client memory.
    virtual void DrawCustomIndexed(const ChannelAssigns& assigns, const void* indices, uint32_t indexCount,
        int topology, uint32_t triangleCount, uint32_t firstVertex, uint32_t vertexCount, uint32_t missingChannels)
        = 0;
    // Releases the device objects.
    virtual void Cleanup() {}
    // Makes new device objects from what the VBO kept, after the context lost them.
    virtual void Recreate() {}
    // Hands out writable channel pointers to the interleaved vertices; write
    // whole vertices, then UnmapVertexStream. False: write nothing.
    virtual bool MapVertexStream(VertexBufferData& outData) = 0;
    virtual void UnmapVertexStream() = 0;
    // The owner must refill the VBO through UpdateVertexData.
    virtual bool IsVertexBufferLost() const = 0;
    bool IsMapped() const { return m_Mapped; }
    // Channel pointers for reading the kept vertices; the next unmap uploads
    // nothing. Returns the stride.
    virtual int MapVertexStreamForRead(VertexBufferData& outData) = 0;
    // The kept description with the mesh's CPU index array.
    virtual bool GetKeptData(VertexBufferData& outData) const = 0;
    // Bytes held for the VBO.
    virtual int GetMemorySize() const = 0;

    int GetStride() const { return m_Stride; }
    // 0 static, 1 dynamic; set before the first UpdateVertexData.
    int GetUsage() const { return m_Usage; }
    void SetUsage(int usage) { m_Usage = usage; }
    // Set by skinned meshes on their VBOs; the GL VBOs do not read it.
    bool IsSkinned() const { return m_Skinned; }
    void SetSkinned(bool skinned) { m_Skinned = skinned; }

protected:
    int32_t m_Stride = 0;
    bool m_Mapped = false;
    bool m_Skinned = false;
    int32_t m_Usage = 0;

private:
    friend void RecreateAllVBOs();
    ListNode<VBO> m_ListNode;
};

enum VBOUsage : int32_t {
    kVBOUsageStatic = 0,
    kVBOUsageDynamic = 1,
};

// Recreate on every live VBO, in creation order; after the GL context lost its
// buffers (RestoreAfterExternalRendering of the GL devices).
void RecreateAllVBOs();
// Live VBOs (tests and statistics).
size_t GetVBOCount();

} // namespace Velto

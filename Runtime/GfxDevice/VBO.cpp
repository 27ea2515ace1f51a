/*
 * Holds the interleaved vertex layout shared by the vertex paths and the global list of live VBOs.
 * Channels are packed in channel order without padding, so a stride is the sum of the present
 * channel sizes, and SetInterleavedChannelPointers reproduces exactly the offsets
 * InterleaveVertexChannels writes. Each VBO joins the list in its base constructor, and
 * RecreateAllVBOs walks that list to let every VBO rebuild its device objects.
 */
#include "Runtime/GfxDevice/VBO.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <cstring>

namespace Velto {

namespace {

// Bytes per channel in VertexChannel order; position, normal, colour and first texture coordinates
// together give a stride of 12 + 12 + 4 + 8 = 36.
constexpr int kVertexChannelSizes[kVertexChannelCount] = {12, 12, 4, 8, 8, 16};

// Every live VBO in creation order. A function-local head: VBOs may be made
// by static objects of other units.
using VBOList = List<VBO>;
// Built on first call, so the list exists before any VBO constructor pushes into it, whatever
// order static objects are made in.
VBOList& GetVBOList()
{
    static VBOList list;
    return list;
}

} // namespace

// ---- Vertex channel layout ----

int GetVertexChannelSize(int channel)
{
    return channel >= 0 && channel < kVertexChannelCount ? kVertexChannelSizes[channel] : 0;
}

uint32_t GetVertexChannelMask(const VertexBufferData& data)
{
    uint32_t mask = 0;
    for (int channel = 0; channel < kVertexChannelCount; ++channel) {
        if (data.channels[channel] != nullptr)
            mask |= 1u << channel;
    }
    return mask;
}

int GetVertexStride(uint32_t channelMask)
{
    int stride = 0;
    for (int channel = 0; channel < kVertexChannelCount; ++channel) {
        if ((channelMask & (1u << channel)) != 0)
            stride += kVertexChannelSizes[channel];
    }
    return stride;
}

int ComputeVertexDataSize(const VertexBufferData& data)
{
    return data.vertexCount * GetVertexStride(GetVertexChannelMask(data));
}

int InterleaveVertexChannels(const VertexBufferData& data, void* destination)
{
    const uint8_t* sources[kVertexChannelCount];
    int sizes[kVertexChannelCount];
    int present = 0;
    // Index of the colour channel among the present channels only; -1 makes every slot a plain
    // copy.
    int colorSlot = -1;
    for (int channel = 0; channel < kVertexChannelCount; ++channel) {
        if (data.channels[channel] == nullptr)
            continue;
        if (channel == kVertexChannelColor)
            colorSlot = present;
        sources[present] = static_cast<const uint8_t*>(data.channels[channel]);
        sizes[present] = kVertexChannelSizes[channel];
        ++present;
    }
    if (!GetGraphicsCaps().needsBGRAVertexColors)
        colorSlot = -1;

    uint8_t* out = static_cast<uint8_t*>(destination);
    for (int vertex = 0; vertex < data.vertexCount; ++vertex) {
        for (int slot = 0; slot < present; ++slot) {
            std::memcpy(out, sources[slot], static_cast<size_t>(sizes[slot]));
            // The colour was copied as is, then bytes 0 and 2 are exchanged to turn RGBA into
            // BGRA; G and A keep their places.
            if (slot == colorSlot) {
                out[0] = sources[slot][2];
                out[2] = sources[slot][0];
            }
            // Each source array is tightly packed, so its pointer advances one element per vertex
            // while the output advances through the interleaved vertex.
            sources[slot] += sizes[slot];
            out += sizes[slot];
        }
    }
    // The stride is recomputed from the same mask, so it equals the bytes written per vertex.
    return GetVertexStride(GetVertexChannelMask(data));
}

void SetInterleavedChannelPointers(uint32_t channelMask, uintptr_t base, void* outChannels[kVertexChannelCount])
{
    uintptr_t offset = 0;
    for (int channel = 0; channel < kVertexChannelCount; ++channel) {
        if ((channelMask & (1u << channel)) == 0) {
            outChannels[channel] = nullptr;
            continue;
        }
        outChannels[channel] = reinterpret_cast<void*>(base + offset);
        // Offsets match the order InterleaveVertexChannels writes: with only position and colour
        // present, colour sits at base + 12.
        offset += static_cast<uintptr_t>(kVertexChannelSizes[channel]);
    }
}

// ---- VBO and the VBO list ----

VBO::VBO()
    : m_ListNode(this)
{
    // Appending keeps the list in creation order, which RecreateAllVBOs follows.
    GetVBOList().PushBack(m_ListNode);
}

VBO::~VBO() = default;

void RecreateAllVBOs()
{
    VBOList& list = GetVBOList();
    for (ListNode<VBO>* node = list.First(); node != nullptr; node = list.Next(node))
        node->GetOwner()->Recreate();
}

size_t GetVBOCount()
{
    return GetVBOList().CountList();
}

} // namespace Velto

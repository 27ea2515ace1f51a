/*
 * Links a renderer to its scene record, handles its removal from the scene, and stores its
 * lightmap index as one byte.
 */
#include "Runtime/Camera/BaseRenderer.h"

#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Utilities/LogAssert.h"

namespace Velto {

BaseRenderer::BaseRenderer(uint8_t kind)
    : m_SceneNode(this)
    , m_RendererKind(kind)
{
}

BaseRenderer::~BaseRenderer()
{
    m_SceneNode.link.Unlink();
}

void BaseRenderer::RemoveFromScene()
{
    if (!IsInScene())
        return;
    const bool wasVisible = HasVisibleNode();
    // With a scene, the scene's own removal does the unlinking; without one, the visible node is
    // flagged and released here before the link is cut.
    if (Scene* scene = GetScene()) {
        scene->RemoveRenderer(m_SceneNode);
    } else {
        if (wasVisible) {
            m_SceneNode.visibleNode->flags |= kVisibleNodeReleasedByRemoval;
            Culler::ReleaseVisibleNode(m_SceneNode);
        }
        m_SceneNode.link.Unlink();
    }
    // wasVisible was read first because the steps above may drop the visible node.
    if (wasVisible)
        RendererBecameInvisible();
}

void BaseRenderer::SetLightmapIndex(int index)
{
    if (index >= -1 && index <= 255) {
        // For example, -1 stores 255 and 7 stores 7; 300 falls through, stores 255 and logs.
        m_LightmapIndex = static_cast<uint8_t>(index == -1 ? kLightmapIndexByteNone : index);
        return;
    }
    m_LightmapIndex = kLightmapIndexByteNone;
    VELTO_ERROR("Lightmap index must be less than 256");
}

} // namespace Velto

#pragma once
#include "Runtime/Graphics/Texture2D.h"

namespace Velto {

// A volume texture: depth power-of-two slices stored as the images of a
// Texture2D. Made only by the built-in textures (it is not in the class
// registry); the GL devices refuse 3D uploads.
class Texture3D : public Texture2D {
    VELTO_DECLARE_OBJECT_CLASS(Texture3D, Texture2D)
public:
    using Super::Super;

    // A new, empty 3D texture with a runtime instance ID.
    static Texture3D* Create();

    int GetDimension() const override { return kTexDim3D; }
    // Levels over width, height and depth (1 without mip chain).
    int GetMipMapCount3D() const;
    // Power-of-two width, height and depth; imageCount is the depth.
    bool InitTexture(int width, int height, int format, int flags = 0, int imageCount = 1) override;
    void UploadToDevice(bool reupload) override;

protected:
    ~Texture3D() override = default;
};

} // namespace Velto

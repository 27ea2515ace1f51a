#pragma once
#include "Runtime/Graphics/Texture2D.h"

namespace Velto {

// A cube texture: six square power-of-two faces (+X, -X, +Y, -Y, +Z, -Z) with
// the same mip chain, stored as the six images of a Texture2D and serialized
// like one. Uploaded only where the device renders to cube maps.
class Cubemap : public Texture2D {
    VELTO_DECLARE_OBJECT_CLASS(Cubemap, Texture2D)
public:
    using Super::Super;

    int GetDimension() const override { return kTexDimCUBE; }
    // Square power-of-two faces only; the image count is always 6.
    bool InitTexture(int width, int height, int format, int flags = 0, int imageCount = 6) override;
    // Refuses (after a message) anything but six square faces.
    void UploadToDevice(bool reupload) override;

protected:
    ~Cubemap() override = default;
};

} // namespace Velto

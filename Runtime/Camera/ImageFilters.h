#pragma once
#include <cstdint>
#include <vector>

namespace Velto {

class Material;
class RenderTexture;
class Texture;
struct Vector2f;

// One post-processing step of a camera: apply reads source and writes
// destination (null: the back buffer); order places it among the camera's
// filters. Equal when all three words are equal.
struct ImageFilterRecord {
    void* context = nullptr;
    void (*apply)(void* context, RenderTexture* source, RenderTexture* destination) = nullptr;
    int32_t (*order)(void* context) = nullptr;

    bool operator==(const ImageFilterRecord&) const = default;
};

// A camera's image filters. While any are registered the camera renders into
// a temporary texture, which the filters pass along, each reading the
// previous picture and writing the next, the last one writing the camera's
// target. Also the blits scripts use for this. Main thread.
class ImageFilters {
public:
    ImageFilters() = default;
    ImageFilters(const ImageFilters&) = delete;
    ImageFilters& operator=(const ImageFilters&) = delete;
    // Returns a temporary texture still held.
    ~ImageFilters();

    // After the last record whose order is not greater; equal orders keep
    // the order of adding.
    void AddImageFilter(const ImageFilterRecord& record);
    // Every equal record.
    void RemoveImageFilter(const ImageFilterRecord& record);
    const std::vector<ImageFilterRecord>& GetRecords() const { return m_Records; }

    // Before the camera renders: the temporary texture the scene goes into.
    void Prepare(bool forced);
    // After the scene: every filter in order, the last into target; with no
    // filters and copyWhenEmpty the picture is copied into target. The
    // temporaries go back to the pool.
    void DoRender(RenderTexture* target, bool copyWhenEmpty);
    // Valid between Prepare and DoRender.
    RenderTexture* GetTargetTexture() const { return m_TempTexture; }

    // A full-target quad with a pass of the material (-1: every pass) reading
    // source as "_MainTex". destination null: the back buffer.
    static void BlitMaterial(Texture* source, RenderTexture* destination, Material& material, int pass);
    // BlitMaterial with the built-in copy material, all passes.
    static void Blit(Texture* source, RenderTexture* destination);
    // One quad per pass with tapCount texture coordinate sets, each moved by
    // its offset in texels of source.
    static void BlitMultiTap(Texture* source, RenderTexture* destination, Material& material, int tapCount,
                             const Vector2f* offsets);

private:
    std::vector<ImageFilterRecord> m_Records;
    RenderTexture* m_TempTexture = nullptr;
};

// Tests: while on, every BlitMaterial and BlitMultiTap logs one line: the
// source and destination sizes ("screen" for the back buffer), the shader's
// name, the pass and the material's values, and "READS-DESTINATION" when the
// destination is also the source or one of the material's textures.
void SetBlitTraceEnabled(bool enabled);

// Whether the device can hold a camera's picture in a texture of any size.
bool ImageFiltersUsable();
// The copy material ("Internal-BlitCopy.shader"), made on first use; null
// when the shader is not there. Freed at shutdown.
Material* GetBlitCopyMaterial();
void CleanupImageFilters();

} // namespace Velto

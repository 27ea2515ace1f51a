/*
 * Keeps the level's registered lights in a flat array, tracks the brightest eligible directional
 * light as the main light, and for each renderer ranks the lights that reach it as importance
 * pairs in a scratch buffer. SelectVertexLights and SelectForwardLights turn that ranking into a
 * VertexLightList or a ForwardLightSet appended to an output buffer. The forward set splits lights
 * into the main light, per-pixel lights, up to four vertex lights and spherical-harmonics terms,
 * with fades at the pixel and vertex borders. The Setup functions then write a set's values into
 * the device's built-in shader parameters and keywords. Both Select functions restore the scratch
 * buffer's used size before returning, so the ranking pairs last only for one selection.
 */
#include "Runtime/Camera/LightList.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/Intersection.h"
#include "Runtime/Utilities/Sphere.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Velto {

namespace {

// Added for Important and subtracted for NotImportant render modes, so a forced light outranks any
// plain light of ordinary brightness; ComputeLightFade reads a neighbour gap of at least this as a
// mode boundary and skips the fade.
constexpr float kImportantBias = 1000.0f;
// The forward base pass takes at most this many vertex lights; SelectForwardLights folds any
// further ones into the harmonics.
constexpr int kMaxVertexLights = 4;
// Scales the ambient colour into the first harmonics coefficient of a forward set.
constexpr float kSqrtPiTimesTwo = 3.5449078f;

float Luminance(const ColorRGBAf& c)
{
    // Weighted sum of red, green and blue; alpha is ignored. Example: (1, 0.5, 0) gives 0.3 +
    // 0.295 = 0.595.
    return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
}

float RenderModeBias(int mode)
{
    if (mode == kLightRenderModeImportant)
        return kImportantBias;
    if (mode == kLightRenderModeNotImportant)
        return -kImportantBias;
    return 0.0f;
}

// Insertion sort, highest first: stable (equal importances keep list order)
// and without allocation; lists are short.
void SortByImportance(LightImportance* pairs, int count)
{
    for (int i = 1; i < count; ++i) {
        const LightImportance item = pairs[i];
        int j = i;
        // Strict less-than moves only lower items past the new one, so it stops behind an equal
        // earlier item; importances 2, 5, 5 end as 5, 5, 2 with the two 5s in their list order.
        while (j > 0 && pairs[j - 1].importance < item.importance) {
            pairs[j] = pairs[j - 1];
            --j;
        }
        pairs[j] = item;
    }
}

// Coarse world box for the first culling test: directional lights get a huge box at the origin
// that passes any AABB test, point and spot lights a cube around their position with half-size
// equal to their range.
AABB LightReach(const Light& light)
{
    if (light.GetType() == kLightDirectional)
        return AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1e6f, 1e6f, 1e6f));
    const float range = light.GetRange();
    return AABB(light.GetWorldPosition(), Vector3f(range, range, range));
}

bool SpotReachesBox(const Light& light, const AABB& localBox, const Matrix4x4f& rendererMatrix)
{
    Matrix4x4f perspective;
    // The spot's cone is a perspective projection out to its range; composed with the flip, the
    // world-to-light matrix and the renderer matrix, the extracted planes lie in the same space as
    // localBox, so the box is tested without being transformed.
    perspective.SetPerspectiveCotan(light.GetSpotCotangent(), 0.0001f, light.GetRange());
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    Matrix4x4f lightToRenderer;
    MultiplyMatrices4x4(light.GetWorldToLightMatrix(), rendererMatrix, lightToRenderer);
    Matrix4x4f flipped;
    MultiplyMatrices4x4(flip, lightToRenderer, flipped);
    Matrix4x4f clip;
    MultiplyMatrices4x4(perspective, flipped, clip);
    Plane planes[kFrustumPlaneCount];
    ExtractFrustumPlanes(clip, planes);
    return IntersectAABBFrustum(localBox, planes);
}

bool PointReachesBox(const Light& light, const AABB& localBox, const Matrix4x4f& m, float inverseScale)
{
    // Offset from the renderer matrix's translation to the light, then rotated by the transpose of
    // the upper 3x3 below.
    const Vector3f d = light.GetWorldPosition() - Vector3f(m.Get(0, 3), m.Get(1, 3), m.Get(2, 3));
    // R^T d with R the upper 3x3 of the renderer matrix.
    const Vector3f local(m.Get(0, 0) * d.x + m.Get(1, 0) * d.y + m.Get(2, 0) * d.z,
                         m.Get(0, 1) * d.x + m.Get(1, 1) * d.y + m.Get(2, 1) * d.z,
                         m.Get(0, 2) * d.x + m.Get(1, 2) * d.y + m.Get(2, 2) * d.z);
    // The upper 3x3 still carries scale, so the offset is corrected by inverseScale squared and
    // the range by inverseScale. Example: if the 3x3 is 2 times a rotation Q and inverseScale is
    // 0.5, R^T d = 2 Q^T d, and times 0.25 gives Q^T d / 2, with the range halved.
    const float s2 = inverseScale * inverseScale;
    return IntersectAABBSphere(localBox, Sphere(local * s2, light.GetRange() * inverseScale));
}

} // namespace

// ---- ScratchBuffer ----

size_t ScratchBuffer::Grow(size_t bytes)
{
    // Rounds up to a multiple of 8 so every placed record starts 8 bytes after the previous one's
    // multiple-of-8 end; e.g. 12 becomes 16, 0 stays 0.
    bytes = (bytes + 7u) & ~size_t{7u};
    if (m_Data.size() < m_Used + bytes)
        m_Data.resize(std::max(2 * m_Data.size(), 2 * (m_Used + bytes)));
    const size_t offset = m_Used;
    m_Used += bytes;
    return offset;
}

// ---- Registration and the main light ----

LightList& GetLightList()
{
    // Built on first call and shared by every caller for the rest of the program.
    static LightList list;
    return list;
}

int LightList::Add(Light& light)
{
    size_t index = 0;
    // Reuses the first freed entry (light null) before growing; the returned index is what Remove
    // and UpdateEntry expect back.
    while (index < m_Entries.size() && m_Entries[index].light != nullptr)
        ++index;
    if (index == m_Entries.size())
        m_Entries.emplace_back();
    m_Entries[index].light = &light;
    m_Entries[index].bounds = LightReach(light);
    // A newly added light can take the main-light place at once if it beats the current one.
    UpdateMainLight(light);
    return static_cast<int>(index);
}

void LightList::Remove(int index)
{
    // Out-of-range indices are ignored; the entry is cleared, not erased, so the indices of other
    // lights stay valid.
    if (index < 0 || static_cast<size_t>(index) >= m_Entries.size())
        return;
    Light* removed = m_Entries[static_cast<size_t>(index)].light;
    m_Entries[static_cast<size_t>(index)].light = nullptr;
    // Only losing the current main light needs a full rescan; any other removal leaves it in
    // place.
    if (removed != nullptr && removed == m_MainLight)
        RecomputeMainLight();
}

void LightList::UpdateEntry(Light& light, int index)
{
    // Ignores stale calls: the index must be in range and still hold this very light.
    if (index < 0 || static_cast<size_t>(index) >= m_Entries.size() ||
        m_Entries[static_cast<size_t>(index)].light != &light)
        return;
    m_Entries[static_cast<size_t>(index)].bounds = LightReach(light);
}

namespace {

// Directional lights that are not baked only and not "not important" compete
// by brightness; shadow casters weigh 16 times.
float MainLightImportance(const Light& light)
{
    // Returns 0 for lights that cannot be main; the x > 0 tests in the callers make 0 mean not a
    // candidate.
    if (light.GetType() != kLightDirectional || light.GetRenderMode() == kLightRenderModeNotImportant ||
        light.GetEffectiveLightmapping() == kLightmappingBakedOnly)
        return 0.0f;
    float x = Luminance(light.GetColor()) * light.GetIntensity();
    if (light.GetShadows().m_Type != 0)
        x *= 16.0f;
    // Infinite or NaN scores become 0 so they can neither win nor spoil the later comparisons.
    return std::isfinite(x) ? x : 0.0f;
}

} // namespace

void LightList::UpdateMainLight(Light& light)
{
    const float x = MainLightImportance(light);
    // If the current main light got dimmer, another light may now be brighter, so all lights are
    // re-ranked; a light that grew brighter, or a different light, only has to beat the stored
    // score.
    if (&light == m_MainLight && x < m_MainImportance) {
        RecomputeMainLight();
        return;
    }
    // Strictly greater, so a tie keeps the current main light.
    if ((m_MainLight == nullptr || x > m_MainImportance) && x > 0.0f) {
        m_MainLight = &light;
        m_MainImportance = x;
    }
}

void LightList::ConsiderMainLight(Light& light)
{
    const float x = MainLightImportance(light);
    if ((m_MainLight == nullptr || x > m_MainImportance) && x > 0.0f) {
        m_MainLight = &light;
        m_MainImportance = x;
    }
}

void LightList::RecomputeMainLight()
{
    // Reset first, then scanned in array order; since ConsiderMainLight needs a strictly higher
    // score, the earliest of equally bright lights wins.
    m_MainLight = nullptr;
    m_MainImportance = 0.0f;
    for (const Entry& entry : m_Entries) {
        if (entry.light != nullptr)
            ConsiderMainLight(*entry.light);
    }
}

// ---- Ranking ----

int LightList::CollectLights(const SceneNode& node, const AABB& localBox, const Matrix4x4f& rendererMatrix,
                             float inverseScale, uint32_t layerBit, ScratchBuffer& scratch, bool lightmapped,
                             size_t& outOffset) const
{
    // Pairs go after whatever the caller already holds in the scratch; outOffset marks where they
    // start.
    outOffset = scratch.GetUsed();
    int count = 0;
    for (const Entry& entry : m_Entries) {
        Light* light = entry.light;
        if (light == nullptr)
            continue;
        const int lightmapping = light->GetEffectiveLightmapping();
        // Baked-only lights never light at runtime, and Auto lights are left to the lightmap on
        // lightmapped renderers.
        if (lightmapping == kLightmappingBakedOnly || (lightmapping == kLightmappingAuto && lightmapped))
            continue;
        if ((light->GetCullingMask() & layerBit) == 0 || !light->HasEffect())
            continue;
        // Base importance is luminance times intensity; directional lights only get the shadow
        // factor, while local lights are culled by the coarse box, then by the exact cone or
        // sphere test, then scaled by attenuation at the squared distance to the renderer's world
        // centre.
        float importance = Luminance(light->GetColor()) * light->GetIntensity();
        if (light->GetType() == kLightDirectional) {
            if (light->GetShadows().m_Type != 0)
                importance *= 16.0f;
        } else {
            if (!IntersectAABBAABB(entry.bounds, node.worldBounds))
                continue;
            const bool reaches = light->GetType() == kLightSpot
                ? SpotReachesBox(*light, localBox, rendererMatrix)
                : PointReachesBox(*light, localBox, rendererMatrix, inverseScale);
            if (!reaches)
                continue;
            importance *= light->AttenuateSquaredDistance(SqrMagnitude(node.worldBounds.m_Center - light->GetWorldPosition()));
        }
        // A NaN would break the ranking's ordering; such a light counts as dark.
        if (!std::isfinite(importance))
            importance = 0.0f;
        // The bias is added after the finite check, so a forced light keeps its rank even when its
        // base is 0.
        importance += RenderModeBias(light->GetRenderMode());
        // Grow may move the storage, so the slot is fetched with At right after each call.
        const size_t place = scratch.Grow(sizeof(LightImportance));
        *scratch.At<LightImportance>(place) = {light, importance};
        ++count;
    }
    // Sorted only after the last Grow, so the pointer cannot be stale.
    SortByImportance(scratch.At<LightImportance>(outOffset), count);
    return count;
}

bool ComputeLightFade(const LightImportance* pairs, int count, int index, float& outFade)
{
    outFade = 1.0f;
    // Needs neighbours on both sides: index -1, 0 or the last index leave outFade at 1 and return
    // false.
    if (index <= 0 || index >= count - 1)
        return false;
    const float d = pairs[index - 1].importance - pairs[index + 1].importance;
    // A gap of at least kImportantBias means the neighbours sit on different sides of a
    // render-mode bias, so no fade applies.
    if (d >= kImportantBias)
        return false;
    // Where the light sits between its neighbours, 0 at the lower and 1 at the upper; the 0.001
    // keeps equal neighbours from dividing by zero. Example: importances 10, 6, 2 give (6 - 2) /
    // 8.001, about 0.5.
    outFade = std::clamp((pairs[index].importance - pairs[index + 1].importance) / (d + 0.001f), 0.0f, 1.0f);
    return true;
}

// ---- Selection ----

size_t LightList::SelectVertexLights(const SceneNode& node, bool lightmapped, ScratchBuffer& output,
                                     ScratchBuffer& scratch) const
{
    // Restored at the end, dropping the ranking pairs once the list is copied out.
    const size_t scratchUsed = scratch.GetUsed();
    const VisibleNode& visible = *node.visibleNode;
    size_t pairsOffset = 0;
    const int count = CollectLights(node, visible.localBounds, visible.matrix, visible.inverseScale,
                                    1u << (node.renderer->GetLayer() & 31), scratch, lightmapped, pairsOffset);
    // At most 8 and at most the device's light count; e.g. 12 ranked lights with maxLights 4 give
    // 4.
    const int n = std::min(count, std::min(8, static_cast<int>(GetGraphicsCaps().maxLights)));
    // Record and pointers are grown in one call, so the pointers sit right behind the record where
    // GetLights reads them.
    const size_t offset = output.Grow(sizeof(VertexLightList) + sizeof(Light*) * static_cast<size_t>(std::max(n, 0)));
    VertexLightList* list = output.At<VertexLightList>(offset);
    list->count = std::max(n, 0);
    list->padding = 0;
    const LightImportance* pairs = scratch.At<LightImportance>(pairsOffset);
    Light** lights = reinterpret_cast<Light**>(list + 1);
    for (int i = 0; i < list->count; ++i)
        lights[i] = pairs[i].light;
    scratch.SetUsed(scratchUsed);
    return offset;
}

size_t LightList::SelectForwardLights(const SceneNode& node, bool lightmapped, bool vertexOnly, int maxPixelLights,
                                      bool mainPixelOnly, const ColorRGBAf& ambient, ScratchBuffer& output,
                                      ScratchBuffer& scratch) const
{
    const size_t scratchUsed = scratch.GetUsed();
    const VisibleNode& visible = *node.visibleNode;
    // The layer is masked to 0..31 so the shift stays inside 32 bits.
    const uint32_t layerBit = 1u << (node.renderer->GetLayer() & 31);
    size_t pairsOffset = 0;
    const int count = CollectLights(node, visible.localBounds, visible.matrix, visible.inverseScale, layerBit, scratch,
                                    lightmapped, pairsOffset);
    // The scratch does not grow below, so the pairs stay where they are.
    const LightImportance* pairs = scratch.At<LightImportance>(pairsOffset);

    // The set is fetched again with At after every appendLights below, since each Grow may move
    // the output storage.
    const size_t setOffset = output.Grow(sizeof(ForwardLightSet));
    {
        ForwardLightSet& set = *output.At<ForwardLightSet>(setOffset);
        std::memset(set.sh, 0, sizeof(set.sh));
        set.mainLight = nullptr;
        set.pixelLightCount = 0;
        set.vertexLightCount = 0;
        set.fadeFirst = 1.0f;
        set.fadeLast = 1.0f;
    }
    // Each call lands right after the previous one, so pixel lights and then vertex lights follow
    // the record in the order ForwardLightSet reads them.
    const auto appendLights = [&](Light* const* lights, int n) {
        const size_t place = output.Grow(sizeof(Light*) * static_cast<size_t>(n));
        std::copy(lights, lights + n, output.At<Light*>(place));
    };

    // Without a forward base pass the top-ranked lights all become vertex lights, with no
    // harmonics, main light or fades.
    if (vertexOnly) {
        const int n = std::min(count, std::min(8, static_cast<int>(GetGraphicsCaps().maxLights)));
        for (int i = 0; i < n; ++i)
            appendLights(&pairs[i].light, 1);
        output.At<ForwardLightSet>(setOffset)->vertexLightCount = std::max(n, 0);
        scratch.SetUsed(scratchUsed);
        return setOffset;
    }

    Light* mainLight = m_MainLight;
    // The tracked main light is dropped for this renderer if its layer is masked off, it has a
    // cookie, or it is Auto on a lightmapped renderer; the loop may then promote the
    // highest-ranked eligible directional light instead.
    if (mainLight != nullptr &&
        ((mainLight->GetCullingMask() & layerBit) == 0 || mainLight->HasCookie() ||
         (lightmapped && mainLight->GetEffectiveLightmapping() == kLightmappingAuto)))
        mainLight = nullptr;

    ForwardLightSet* set = output.At<ForwardLightSet>(setOffset);
    set->sh[0] = ambient.r * kSqrtPiTimesTwo;
    set->sh[1] = ambient.g * kSqrtPiTimesTwo;
    set->sh[2] = ambient.b * kSqrtPiTimesTwo;

    // One spare slot lets the fade step below shift in the transition light before clamping back
    // to four.
    Light* vertexLights[kMaxVertexLights + 1];
    int vertexCount = 0;
    int pixelCount = 0;
    int lastPixelIndex = -1;
    for (int j = 0; j < count; ++j) {
        Light* light = pairs[j].light;
        if (light == mainLight)
            continue;
        const int mode = light->GetRenderMode();
        bool pixel;
        if (mainLight == nullptr && light->GetType() == kLightDirectional && mode != kLightRenderModeNotImportant &&
            !light->HasCookie()) {
            mainLight = light;
            continue;
        }
        // Forced modes decide directly; Auto lights are per-pixel while the pixel budget lasts.
        if (mode == kLightRenderModeImportant)
            pixel = true;
        else if (mode == kLightRenderModeNotImportant)
            pixel = false;
        else
            pixel = pixelCount < maxPixelLights;
        // With mainPixelOnly set, even lights chosen as per-pixel fall through to the vertex step.
        if (pixel && !mainPixelOnly) {
            appendLights(&light, 1);
            ++pixelCount;
            // Remembers the ranking index of the Auto light that filled the last pixel slot; the
            // first fade is computed around it.
            if (pixelCount == maxPixelLights && mode != kLightRenderModeImportant)
                lastPixelIndex = j;
            continue;
        }
        // The vertex step.
        if (lightmapped)
            continue;
        // Fetched again because pixel-light appends may have moved the output.
        set = output.At<ForwardLightSet>(setOffset);
        // Directional lights, and local lights once the four vertex slots are full, go into the
        // harmonics at full weight.
        if (light->GetType() == kLightDirectional || vertexCount >= kMaxVertexLights)
            AddLightToSH(node, *light, *set, 1.0f);
        else
            vertexLights[vertexCount++] = light;
    }

    set = output.At<ForwardLightSet>(setOffset);
    set->mainLight = mainLight;
    set->pixelLightCount = pixelCount;
    float fadeFirst = 1.0f;
    // The transition light stays per-pixel; when its fade applies it also lighting through the
    // vertex set or harmonics with the remaining weight 1 - fadeFirst.
    const bool fades = ComputeLightFade(pairs, count, lastPixelIndex, fadeFirst);
    set->fadeFirst = fadeFirst;
    // Taken as the ranking index of the last vertex light: pixel count plus vertex count minus
    // one.
    int fadeLastIndex = pixelCount + vertexCount - 1;
    if (fades && !lightmapped) {
        Light* transition = pairs[lastPixelIndex].light;
        if (transition->GetType() == kLightDirectional) {
            // A directional transition light goes into the harmonics weighted by 1 - fadeFirst.
            AddLightToSH(node, *transition, *set, 1.0f - fadeFirst);
        } else {
            // Shifts the vertex lights up one slot and puts the transition light first, where
            // SetupFourVertexLights applies 1 - fadeFirst; if that makes five, the last is dropped
            // and fadeLastIndex moves back by one.
            std::copy_backward(vertexLights, vertexLights + vertexCount, vertexLights + vertexCount + 1);
            vertexLights[0] = transition;
            if (++vertexCount > kMaxVertexLights) {
                vertexCount = kMaxVertexLights;
                --fadeLastIndex;
            }
        }
    }
    float fadeLast = 1.0f;
    if (vertexCount > 0)
        ComputeLightFade(pairs, count, fadeLastIndex, fadeLast);
    appendLights(vertexLights, vertexCount);
    set = output.At<ForwardLightSet>(setOffset);
    set->vertexLightCount = vertexCount;
    set->fadeLast = fadeLast;
    // Releases the ranking pairs; the set and its pointers stay in the output buffer.
    scratch.SetUsed(scratchUsed);
    return setOffset;
}

// ---- Spherical harmonics ----

void AddLightToSH(const SceneNode& node, const Light& light, ForwardLightSet& set, float weight)
{
    const Vector3f centre = node.worldBounds.m_Center;
    Vector3f d;
    float intensity = light.GetIntensity();
    if (light.GetType() == kLightDirectional) {
        // Direction from the renderer towards the light: the reverse of a directional light's
        // direction, or the normalised offset to a local light.
        d = -light.GetWorldDirection();
    } else {
        d = SafeNormalize(light.GetWorldPosition() - centre);
        const VisibleNode* visible = node.visibleNode;
        // The renderer's size in world units: the local extent divided by inverseScale, or the
        // world box's extent when there is no visible node.
        const float s = visible != nullptr && visible->inverseScale != 0.0f ? 1.0f / visible->inverseScale : 1.0f;
        const Vector3f extent = visible != nullptr ? visible->localBounds.m_Extent * s : node.worldBounds.m_Extent;
        const float r2 = SqrMagnitude(extent);
        const float d2 = SqrMagnitude(light.GetWorldPosition() - centre);
        const float range2 = light.GetRange() * light.GetRange();
        // A renderer larger than the range is dimmed by range squared over size squared; e.g.
        // range 2 and r2 16 give 0.25.
        if (r2 > range2)
            intensity *= range2 / r2;
        // Attenuation uses the larger of the renderer's squared size and squared distance, so a
        // light inside a large renderer is not treated as at distance zero.
        intensity *= light.AttenuateSquaredDistance(std::max(r2, d2));
    }
    const float x = d.x, y = d.y, z = d.z;
    const float basis[9] = {
        0.2820948f,
        -0.48860252f * y,
        0.48860252f * z,
        -0.48860252f * x,
        1.0925485f * x * y,
        -1.0925485f * y * z,
        0.9461747f * (z * z - 0.33333334f),
        -1.0925485f * x * z,
        0.54627424f * (x * x - y * y),
    };
    const ColorRGBAf& c = light.GetColor();
    const float channel[3] = {c.r, c.g, c.b};
    // One scale for every coefficient; weight lets a fading light add only part of its colour.
    const float k = intensity * 2.0f * weight * 2.956793f;
    for (int i = 0; i < 9; ++i) {
        for (int ch = 0; ch < 3; ++ch)
            set.sh[3 * i + ch] += channel[ch] * k * basis[i];
    }
}

// ---- Device set-up ----

namespace {

int VertexLightKeyword()
{
    // Looked up once on first call and kept for later calls.
    static const int keyword = GetShaderKeyword("VERTEXLIGHT_ON");
    return keyword;
}

void SetupSHVectors(const ForwardLightSet& set, BuiltinShaderParamValues& params)
{
    const auto c = [&](int i, int ch) { return set.sh[3 * i + ch]; };
    for (int ch = 0; ch < 3; ++ch) {
        // Packs the nine coefficients into the seven vectors the shader reads: per channel an A
        // vector from coefficients 0 to 3 and 6, a B vector from coefficients 4 to 7, and one C
        // vector from coefficient 8 of all three channels.
        params.SetVectorParam(kShaderVecSHAr + ch,
                              Vector4f(-0.32573497f * c(3, ch), -0.32573497f * c(1, ch), 0.32573497f * c(2, ch),
                                       0.28209478f * c(0, ch) - 0.07884789f * c(6, ch)));
        params.SetVectorParam(kShaderVecSHBr + ch,
                              Vector4f(0.27313709f * c(4, ch), -0.27313709f * c(5, ch), 0.23654369f * c(6, ch),
                                       -0.27313709f * c(7, ch)));
    }
    params.SetVectorParam(kShaderVecSHC,
                          Vector4f(0.13656855f * c(8, 0), 0.13656855f * c(8, 1), 0.13656855f * c(8, 2), 1.0f));
}

void SetupFourVertexLights(const ForwardLightSet& set, BuiltinShaderParamValues& params)
{
    // No more than four, even if the set holds more vertex lights.
    const int count = std::min(set.vertexLightCount, kMaxVertexLights);
    Light* const* lights = set.GetVertexLights();
    float posX[4] = {}, posY[4] = {}, posZ[4] = {};
    // Unused slots keep colour zero and attenuation 1, so they add no light.
    float atten[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        Vector4f color(0.0f, 0.0f, 0.0f, 0.0f);
        if (i < count) {
            const Light& light = *lights[i];
            float k = light.GetIntensity() * 2.0f;
            // The first light fades by 1 - fadeFirst when fadeFirst is not 1; otherwise the last
            // light fades by fadeLast, which also covers a single light that is both first and
            // last.
            if (i == 0 && set.fadeFirst != 1.0f)
                k *= 1.0f - set.fadeFirst;
            else if (i == count - 1)
                k *= set.fadeLast;
            const ColorRGBAf& c = light.GetColor();
            color = Vector4f(c.r * k, c.g * k, c.b * k, c.a * k);
            posX[i] = light.GetWorldPosition().x;
            posY[i] = light.GetWorldPosition().y;
            posZ[i] = light.GetWorldPosition().z;
            atten[i] = QuadraticAttenuationForRange(light.GetRange());
        }
        params.SetVectorParam(kShaderVecLightColor0 + i, color);
    }
    params.SetVectorParam(kShaderVec4LightPosX0, Vector4f(posX[0], posX[1], posX[2], posX[3]));
    params.SetVectorParam(kShaderVec4LightPosY0, Vector4f(posY[0], posY[1], posY[2], posY[3]));
    params.SetVectorParam(kShaderVec4LightPosZ0, Vector4f(posZ[0], posZ[1], posZ[2], posZ[3]));
    params.SetVectorParam(kShaderVec4LightAtten0, Vector4f(atten[0], atten[1], atten[2], atten[3]));
}

void SetupLightPositionAndMatrix(const Light& light, BuiltinShaderParamValues& params)
{
    const Vector3f towards = -light.GetWorldDirection();
    // w is 0 for a direction and 1 for a position.
    if (light.GetType() == kLightDirectional)
        params.SetVectorParam(kShaderVecWorldSpaceLightPos0, Vector4f(towards.x, towards.y, towards.z, 0.0f));
    else
        params.SetVectorParam(kShaderVecWorldSpaceLightPos0, Vector4f(light.GetWorldPosition().x,
                                                                      light.GetWorldPosition().y,
                                                                      light.GetWorldPosition().z, 1.0f));
    Matrix4x4f matrix;
    // The light matrix is written only when GetMatrix succeeds; otherwise the previous value
    // stays.
    if (light.GetMatrix(light.GetWorldToLightMatrix(), matrix))
        params.SetMatrixParam(kShaderMatLightMatrix0, matrix);
    light.SetLightKeyword();
}

} // namespace

void SetupForwardBaseLights(const ForwardLightSet& set)
{
    BuiltinShaderParamValues& params = GetGfxDevice().GetBuiltinParamValues();
    SetupSHVectors(set, params);
    // The keyword index picks the bit in the global keyword mask.
    const uint32_t vertexLightBit = 1u << VertexLightKeyword();
    if (set.vertexLightCount > 0) {
        SetupFourVertexLights(set, params);
        g_ShaderKeywords |= vertexLightBit;
    } else {
        g_ShaderKeywords &= ~vertexLightBit;
    }
    // With no main light its forward colour is zeroed so the shader adds nothing from it.
    if (set.mainLight == nullptr) {
        params.SetVectorParam(kShaderVecLightColor0Forward, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
        return;
    }
    // The main light is directional: its position is its direction.
    SetupLightPositionAndMatrix(*set.mainLight, params);
    set.mainLight->SetShaderGlobals(1.0f);
}

bool ForwardBaseLightsEqual(const ForwardLightSet& a, const ForwardLightSet& b)
{
    // The same record is equal to itself without comparing fields.
    if (&a == &b)
        return true;
    if (a.mainLight != b.mainLight || a.vertexLightCount != b.vertexLightCount)
        return false;
    // Vertex lights compared pointer by pointer; the counts already match here.
    if (!std::equal(a.GetVertexLights(), a.GetVertexLights() + a.vertexLightCount, b.GetVertexLights()))
        return false;
    // memcmp compares bit patterns, so 0 and -0 differ and two identical NaNs match, unlike float
    // ==.
    return std::memcmp(a.sh, b.sh, sizeof(a.sh)) == 0 &&
           std::memcmp(&a.fadeFirst, &b.fadeFirst, sizeof(a.fadeFirst)) == 0 &&
           std::memcmp(&a.fadeLast, &b.fadeLast, sizeof(a.fadeLast)) == 0;
}

void SetupForwardAddLight(const Light& light, float fade)
{
    SetupLightPositionAndMatrix(light, GetGfxDevice().GetBuiltinParamValues());
    light.SetShaderGlobals(fade);
}

void SetupVertexLights(int count, Light* const* lights)
{
    // Clamped to between 0 and the device's light count.
    const int n = std::max(0, std::min(count, static_cast<int>(GetGraphicsCaps().maxLights)));
    for (int i = 0; i < n; ++i)
        lights[i]->SetupDeviceLight(i);
    // Given n so the device can switch off the lights past those just set.
    GetGfxDevice().DisableLights(n);
}

} // namespace Velto

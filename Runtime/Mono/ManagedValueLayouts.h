#pragma once
#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Rect.h"
#include "Runtime/Utilities/Vector2.h"
#include "Runtime/Utilities/Vector3.h"

#include <cstddef>
#include <cstdint>
#include <span>

// The managed value types that internal calls read and write in place. The
// vectors, quaternion, matrix, colours, rectangle and box are read as the
// engine's own records (Vector3f, Quaternionf, Matrix4x4f, ColorRGBAf, Rectf,
// AABB...); the records below mirror the ones that have no engine record.
namespace Velto {

// VeltoEngine.Ray.
struct ManagedRay {
    Vector3f origin;
    Vector3f direction;
};

// VeltoEngine.RaycastHit as ray casts fill it. The collider is a managed
// reference: a hit goes into managed memory through CopyManagedValue (the
// collector's value-copy barrier), never as plain bytes.
struct ManagedRaycastHit {
    Vector3f point;
    Vector3f normal;
    uint32_t faceID;   // the hit triangle
    float distance;   // along the ray
    Vector2f barycentricCoordinate;
    MonoObject* collider;   // VeltoEngine.Collider or null
};

// VeltoEngine.ContactPoint: two vectors, then two references (40 bytes on a
// 64-bit runtime). Its references go into managed memory through
// CopyManagedValue, like the hit's collider.
struct ManagedContactPoint {
    Vector3f point;
    Vector3f normal;
    MonoObject* thisCollider;
    MonoObject* otherCollider;
};
static_assert(sizeof(ManagedContactPoint) == 40 && offsetof(ManagedContactPoint, thisCollider) == 24,
              "ContactPoint lays out as two vectors, then the two aligned references");

// VeltoEngine.BoneWeight: four weights, then the four bone indices.
struct ManagedBoneWeight {
    float weight[4];
    int32_t boneIndex[4];
};

// VeltoEngine.iPhoneKeyboard_InternalConstructorHelperArguments, handed by
// value to the keyboard's constructor: the two texts, the keyboard type and
// the four flags as 1 or 0.
struct ManagedKeyboardArguments {
    MonoString* text;
    MonoString* placeholder;
    int32_t keyboardType;
    int32_t autocorrection;
    int32_t multiline;
    int32_t secure;
    int32_t alert;
};

// VeltoEngine.InternalDrawTextureArguments, handed by reference to
// Graphics.DrawTexture by the GUI's texture drawing: rectangles in pixels and
// in normalised texture coordinates, borders in pixels; the texture and the
// material are managed handles, either may be null.
struct ManagedDrawTextureArguments {
    Rectf screenRect;
    MonoObject* texture;
    Rectf sourceRect;
    int32_t leftBorder;
    int32_t rightBorder;
    int32_t topBorder;
    int32_t bottomBorder;
    ColorRGBA32 color;
    MonoObject* material;
};
static_assert(sizeof(ManagedDrawTextureArguments) == 72 && offsetof(ManagedDrawTextureArguments, sourceRect) == 24 &&
                  offsetof(ManagedDrawTextureArguments, color) == 56 &&
                  offsetof(ManagedDrawTextureArguments, material) == 64,
              "the draw-texture arguments lay out with their references aligned to 8 bytes");
static_assert(sizeof(ManagedKeyboardArguments) == 40 && offsetof(ManagedKeyboardArguments, keyboardType) == 16);
static_assert(sizeof(ManagedRay) == 24 && offsetof(ManagedRay, direction) == 12);
static_assert(sizeof(ManagedRaycastHit) == 48 && offsetof(ManagedRaycastHit, faceID) == 24 &&
              offsetof(ManagedRaycastHit, barycentricCoordinate) == 32 && offsetof(ManagedRaycastHit, collider) == 40,
              "RaycastHit lays out as point, normal, face, distance, barycentric pair, then the aligned reference");
static_assert(sizeof(ManagedBoneWeight) == 32 && offsetof(ManagedBoneWeight, boneIndex) == 16);

// VeltoEngine.Internal_DrawArguments and
// VeltoEngine.Internal_DrawWithTextSelectionArguments, handed by reference to
// a style's drawing: the text, the image (either may be null) and the native
// style the managed style owns.
struct ManagedStyleDrawArguments {
    MonoString* text;
    MonoObject* image;
    void* target;
    Rectf position;
};
struct ManagedStyleSelectionArguments {
    void* target;
    MonoString* text;
    MonoObject* image;
    Rectf position;
    int32_t firstIndex;
    int32_t lastIndex;
    ColorRGBAf cursorColor;
    ColorRGBAf selectionColor;
};
static_assert(sizeof(ManagedStyleDrawArguments) == 40 && offsetof(ManagedStyleDrawArguments, position) == 24);
static_assert(sizeof(ManagedStyleSelectionArguments) == 80 &&
              offsetof(ManagedStyleSelectionArguments, cursorColor) == 48);

// The instance fields of VeltoEngine.StyleState, VeltoEngine.EdgeOffsets and
// VeltoEngine.GUIStyle (after the object header), read in place when a style
// refreshes its native copy.
struct ManagedStyleState {
    MonoObject* background;   // Texture2D or null
    ColorRGBAf textColor;
    MonoObject* owner;
};
struct ManagedEdgeOffsets {
    int32_t left;
    int32_t right;
    int32_t top;
    int32_t bottom;
    MonoObject* owner;
};
struct ManagedGUIStyle {
    void* nativeStyle;
    MonoString* name;
    MonoObject* states[8];    // StyleState each, may be null
    MonoObject* offsets[4];   // EdgeOffsets: border, padding, margin, overflow
    MonoObject* font;
    int32_t imagePosition;
    int32_t alignment;
    uint8_t wordWrap;
    int32_t clipping;
    Vector2f contentOffset;
    Vector2f clipOffset;
    float fixedWidth;
    float fixedHeight;
    int32_t fontSize;
    int32_t fontStyle;
    uint8_t stretchWidth;
    uint8_t stretchHeight;
};
static_assert(offsetof(ManagedGUIStyle, imagePosition) == 120 && offsetof(ManagedGUIStyle, clipping) == 132 &&
              offsetof(ManagedGUIStyle, stretchWidth) == 168);

// A field of a managed value type and the byte where native code reads it
// (counted from the start of the value, without the object header).
// VeltoEngine.NetworkViewID and VeltoEngine.NetworkMessageInfo; the network
// folder's records have the same layout (checked there).
struct ManagedNetworkViewID {
    uint32_t levelPrefix;
    uint32_t id;
    uint32_t type;
};
struct ManagedNetworkMessageInfo {
    double timestamp;
    int32_t sender;
    ManagedNetworkViewID viewID;
};
static_assert(sizeof(ManagedNetworkMessageInfo) == 24 && offsetof(ManagedNetworkMessageInfo, viewID) == 12);

struct ManagedFieldOffset {
    const char* name;
    size_t offset;
};

// Compares a managed value type's size and field offsets, as the runtime laid
// them out, with what native code expects; each mismatch is reported as an
// error naming the class and field. True when everything agrees.
bool VerifyManagedValueLayout(MonoClass* valueClass, size_t size, std::span<const ManagedFieldOffset> fields);

// The same for a class whose instance fields mirror a native record (the GUI
// event): offsets counted from the end of the object header.
bool VerifyManagedRecordClassLayout(MonoClass* recordClass, size_t size, std::span<const ManagedFieldOffset> fields);

// Checks every value type of the engine assembly that native code reads in
// place; a class the assembly lacks is skipped. True when all agree.
bool VerifyManagedValueLayouts(MonoImage* engineImage);

} // namespace Velto

#pragma once
#include "Runtime/Mono/MonoTypes.h"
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

static_assert(sizeof(ManagedKeyboardArguments) == 40 && offsetof(ManagedKeyboardArguments, keyboardType) == 16);
static_assert(sizeof(ManagedRay) == 24 && offsetof(ManagedRay, direction) == 12);
static_assert(sizeof(ManagedRaycastHit) == 48 && offsetof(ManagedRaycastHit, faceID) == 24 &&
              offsetof(ManagedRaycastHit, barycentricCoordinate) == 32 && offsetof(ManagedRaycastHit, collider) == 40,
              "RaycastHit lays out as point, normal, face, distance, barycentric pair, then the aligned reference");
static_assert(sizeof(ManagedBoneWeight) == 32 && offsetof(ManagedBoneWeight, boneIndex) == 16);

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

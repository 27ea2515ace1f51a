/*
 * Checks at startup that the managed value types and record classes of the engine assembly have
 * the sizes and field offsets native code relies on when it reads or copies them as raw bytes.
 * Each table pairs a managed field name with the byte offset of the matching native member,
 * counted from the start of the value. The tables are grouped into value types and record classes,
 * plus the GUI event, and VerifyManagedValueLayouts walks all of them. For each class it looks up
 * the runtime's own layout and compares it with the table. Every mismatch is logged, and the
 * result is false if any check failed.
 */
#include "Runtime/Mono/ManagedValueLayouts.h"


#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/GUI/InputEvent.h"
#include "Runtime/Input/Touch.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Ray.h"
#include "Runtime/Utilities/Rect.h"
#include "Runtime/Utilities/Vector4.h"

#include <string>

namespace Velto {

// The native ray and hit share the managed layouts, but for the hit's
// collider, a native pointer on one side and a managed reference on the other.
static_assert(sizeof(Ray) == sizeof(ManagedRay) && offsetof(Ray, m_Direction) == offsetof(ManagedRay, direction));
// Together with the header's asserts on ManagedRaycastHit, these pin the native hit's faceID to
// byte 24, its barycentric pair to byte 32 and its collider to byte 40.
static_assert(offsetof(RaycastHit, faceID) == offsetof(ManagedRaycastHit, faceID) &&
              offsetof(RaycastHit, distance) == offsetof(ManagedRaycastHit, distance) &&
              offsetof(RaycastHit, barycentricCoordinate) == offsetof(ManagedRaycastHit, barycentricCoordinate) &&
              offsetof(RaycastHit, collider) == offsetof(ManagedRaycastHit, collider));

namespace {

// One managed value type and the native record it must match.
struct ValueLayout {
    // The class is looked up by this name in the VeltoEngine namespace only.
    const char* className;
    // Compared with the runtime's value size, which excludes the object header. A managed type
    // with an extra trailing field therefore fails even when every listed field matches.
    size_t size;
    // Managed field names paired with native offsets. A field the managed type has but the table
    // omits is not checked.
    std::span<const ManagedFieldOffset> fields;
};

// The managed and native names match here. In other tables they differ, and the table is the only
// place that maps one to the other.
constexpr ManagedFieldOffset kVector2Fields[] = {{"x", offsetof(Vector2f, x)}, {"y", offsetof(Vector2f, y)}};
constexpr ManagedFieldOffset kVector3Fields[] = {
    {"x", offsetof(Vector3f, x)}, {"y", offsetof(Vector3f, y)}, {"z", offsetof(Vector3f, z)}};
constexpr ManagedFieldOffset kVector4Fields[] = {
    {"x", offsetof(Vector4f, x)}, {"y", offsetof(Vector4f, y)}, {"z", offsetof(Vector4f, z)}, {"w", offsetof(Vector4f, w)}};
constexpr ManagedFieldOffset kQuaternionFields[] = {{"x", offsetof(Quaternionf, x)},
                                                    {"y", offsetof(Quaternionf, y)},
                                                    {"z", offsetof(Quaternionf, z)},
                                                    {"w", offsetof(Quaternionf, w)}};
// Column-major: element [row, column] at index row + 4 * column.
constexpr ManagedFieldOffset kMatrix4x4Fields[] = {
    {"m00", 0},  {"m10", 4},  {"m20", 8},  {"m30", 12}, {"m01", 16}, {"m11", 20}, {"m21", 24}, {"m31", 28},
    {"m02", 32}, {"m12", 36}, {"m22", 40}, {"m32", 44}, {"m03", 48}, {"m13", 52}, {"m23", 56}, {"m33", 60}};
// The float colour is four floats; Color32 below uses one byte per channel.
constexpr ManagedFieldOffset kColorFields[] = {{"r", offsetof(ColorRGBAf, r)},
                                               {"g", offsetof(ColorRGBAf, g)},
                                               {"b", offsetof(ColorRGBAf, b)},
                                               {"a", offsetof(ColorRGBAf, a)}};
constexpr ManagedFieldOffset kColor32Fields[] = {{"r", offsetof(ColorRGBA32, r)},
                                                 {"g", offsetof(ColorRGBA32, g)},
                                                 {"b", offsetof(ColorRGBA32, b)},
                                                 {"a", offsetof(ColorRGBA32, a)}};
// The managed rectangle stores minimum corner and size, so it maps onto Rectf's x, y, width and
// height.
constexpr ManagedFieldOffset kRectFields[] = {{"m_XMin", offsetof(Rectf, x)},
                                              {"m_YMin", offsetof(Rectf, y)},
                                              {"m_Width", offsetof(Rectf, width)},
                                              {"m_Height", offsetof(Rectf, height)}};
// The managed m_Extents is checked against the native m_Extent.
constexpr ManagedFieldOffset kBoundsFields[] = {{"m_Center", offsetof(AABB, m_Center)},
                                                {"m_Extents", offsetof(AABB, m_Extent)}};
// Checked against ManagedRay, which the static_assert above ties to the native Ray.
constexpr ManagedFieldOffset kRayFields[] = {{"m_Origin", offsetof(ManagedRay, origin)},
                                             {"m_Direction", offsetof(ManagedRay, direction)}};
// The managed m_UV field holds the barycentric pair.
constexpr ManagedFieldOffset kRaycastHitFields[] = {{"m_Point", offsetof(ManagedRaycastHit, point)},
                                                    {"m_Normal", offsetof(ManagedRaycastHit, normal)},
                                                    {"m_FaceID", offsetof(ManagedRaycastHit, faceID)},
                                                    {"m_Distance", offsetof(ManagedRaycastHit, distance)},
                                                    {"m_UV", offsetof(ManagedRaycastHit, barycentricCoordinate)},
                                                    {"m_Collider", offsetof(ManagedRaycastHit, collider)}};
// The four weights come first, then the four indices: m_Weight3 sits at byte 12 and m_BoneIndex0
// at byte 16.
constexpr ManagedFieldOffset kBoneWeightFields[] = {
    {"m_Weight0", offsetof(ManagedBoneWeight, weight[0])},
    {"m_Weight1", offsetof(ManagedBoneWeight, weight[1])},
    {"m_Weight2", offsetof(ManagedBoneWeight, weight[2])},
    {"m_Weight3", offsetof(ManagedBoneWeight, weight[3])},
    {"m_BoneIndex0", offsetof(ManagedBoneWeight, boneIndex[0])},
    {"m_BoneIndex1", offsetof(ManagedBoneWeight, boneIndex[1])},
    {"m_BoneIndex2", offsetof(ManagedBoneWeight, boneIndex[2])},
    {"m_BoneIndex3", offsetof(ManagedBoneWeight, boneIndex[3])}};
// Curve key arrays are copied between the two sides byte for byte.
constexpr ManagedFieldOffset kKeyframeFields[] = {{"m_Time", offsetof(Keyframe, time)},
                                                  {"m_Value", offsetof(Keyframe, value)},
                                                  {"m_InTangent", offsetof(Keyframe, inSlope)},
                                                  {"m_OutTangent", offsetof(Keyframe, outSlope)}};

// The touch table's record is copied out whole by Input.GetTouch.
constexpr ManagedFieldOffset kTouchFields[] = {{"m_FingerId", offsetof(Touch, fingerId)},
                                              {"m_Position", offsetof(Touch, position)},
                                              {"m_PositionDelta", offsetof(Touch, deltaPosition)},
                                              {"m_TimeDelta", offsetof(Touch, deltaTime)},
                                              {"m_TapCount", offsetof(Touch, tapCount)},
                                              {"m_Phase", offsetof(Touch, phase)}};
// Network notifications pass a player ID where scripts take a NetworkPlayer.
constexpr ManagedFieldOffset kNetworkPlayerFields[] = {{"m_Index", 0}};
// Three unsigned 32-bit fields at bytes 0, 4 and 8.
constexpr ManagedFieldOffset kNetworkViewIDFields[] = {{"m_LevelPrefix", offsetof(ManagedNetworkViewID, levelPrefix)},
                                                       {"m_ID", offsetof(ManagedNetworkViewID, id)},
                                                       {"m_Type", offsetof(ManagedNetworkViewID, type)}};
// The double timestamp comes first, the sender at byte 8 and the nested view ID at byte 12, as the
// header asserts.
constexpr ManagedFieldOffset kNetworkMessageInfoFields[] = {
    {"m_TimeStamp", offsetof(ManagedNetworkMessageInfo, timestamp)},
    {"m_Sender", offsetof(ManagedNetworkMessageInfo, sender)},
    {"m_ViewID", offsetof(ManagedNetworkMessageInfo, viewID)}};
// Two vectors, then two references at bytes 24 and 32.
constexpr ManagedFieldOffset kContactPointFields[] = {{"point", offsetof(ManagedContactPoint, point)},
                                                      {"normal", offsetof(ManagedContactPoint, normal)},
                                                      {"thisCollider", offsetof(ManagedContactPoint, thisCollider)},
                                                      {"otherCollider", offsetof(ManagedContactPoint, otherCollider)}};
// LayerMask is a single int32 mask at byte 0, checked against sizeof(int32_t).
constexpr ManagedFieldOffset kLayerMaskFields[] = {{"m_Mask", 0}};
// Each flag is one int32 holding 1 or 0, so the managed fields must be 4-byte integers at these
// offsets.
constexpr ManagedFieldOffset kKeyboardArgumentFields[] = {
    {"text", offsetof(ManagedKeyboardArguments, text)},
    {"textPlaceholder", offsetof(ManagedKeyboardArguments, placeholder)},
    {"keyboardType", offsetof(ManagedKeyboardArguments, keyboardType)},
    {"autocorrection", offsetof(ManagedKeyboardArguments, autocorrection)},
    {"multiline", offsetof(ManagedKeyboardArguments, multiline)},
    {"secure", offsetof(ManagedKeyboardArguments, secure)},
    {"alert", offsetof(ManagedKeyboardArguments, alert)}};
// The managed field mat maps to the native material member; the color field is the 4-byte Color32.
constexpr ManagedFieldOffset kDrawTextureArgumentFields[] = {
    {"screenRect", offsetof(ManagedDrawTextureArguments, screenRect)},
    {"texture", offsetof(ManagedDrawTextureArguments, texture)},
    {"sourceRect", offsetof(ManagedDrawTextureArguments, sourceRect)},
    {"leftBorder", offsetof(ManagedDrawTextureArguments, leftBorder)},
    {"rightBorder", offsetof(ManagedDrawTextureArguments, rightBorder)},
    {"topBorder", offsetof(ManagedDrawTextureArguments, topBorder)},
    {"bottomBorder", offsetof(ManagedDrawTextureArguments, bottomBorder)},
    {"color", offsetof(ManagedDrawTextureArguments, color)},
    {"mat", offsetof(ManagedDrawTextureArguments, material)}};
// target is the native style pointer, laid out between the two references and the rectangle.
constexpr ManagedFieldOffset kStyleDrawArgumentFields[] = {
    {"text", offsetof(ManagedStyleDrawArguments, text)},
    {"image", offsetof(ManagedStyleDrawArguments, image)},
    {"target", offsetof(ManagedStyleDrawArguments, target)},
    {"position", offsetof(ManagedStyleDrawArguments, position)}};
// Same members as the draw arguments, but with target first, followed by the selection indices and
// two float colours.
constexpr ManagedFieldOffset kStyleSelectionArgumentFields[] = {
    {"target", offsetof(ManagedStyleSelectionArguments, target)},
    {"text", offsetof(ManagedStyleSelectionArguments, text)},
    {"image", offsetof(ManagedStyleSelectionArguments, image)},
    {"position", offsetof(ManagedStyleSelectionArguments, position)},
    {"firstIndex", offsetof(ManagedStyleSelectionArguments, firstIndex)},
    {"lastIndex", offsetof(ManagedStyleSelectionArguments, lastIndex)},
    {"cursorColor", offsetof(ManagedStyleSelectionArguments, cursorColor)},
    {"selectionColor", offsetof(ManagedStyleSelectionArguments, selectionColor)}};


// Each row is checked as a value type: the runtime must report it as a value type of exactly this
// size.
const ValueLayout kValueLayouts[] = {
    {"Vector2", sizeof(Vector2f), kVector2Fields},
    {"Vector3", sizeof(Vector3f), kVector3Fields},
    {"Vector4", sizeof(Vector4f), kVector4Fields},
    {"Quaternion", sizeof(Quaternionf), kQuaternionFields},
    {"Matrix4x4", sizeof(Matrix4x4f), kMatrix4x4Fields},
    {"Color", sizeof(ColorRGBAf), kColorFields},
    {"Color32", sizeof(ColorRGBA32), kColor32Fields},
    {"Rect", sizeof(Rectf), kRectFields},
    {"Bounds", sizeof(AABB), kBoundsFields},
    {"Ray", sizeof(ManagedRay), kRayFields},
    {"RaycastHit", sizeof(ManagedRaycastHit), kRaycastHitFields},
    {"ContactPoint", sizeof(ManagedContactPoint), kContactPointFields},
    {"LayerMask", sizeof(int32_t), kLayerMaskFields},
    {"BoneWeight", sizeof(ManagedBoneWeight), kBoneWeightFields},
    {"Touch", sizeof(Touch), kTouchFields},
    {"Keyframe", sizeof(Keyframe), kKeyframeFields},
    {"NetworkPlayer", sizeof(int32_t), kNetworkPlayerFields},
    {"NetworkViewID", sizeof(ManagedNetworkViewID), kNetworkViewIDFields},
    {"NetworkMessageInfo", sizeof(ManagedNetworkMessageInfo), kNetworkMessageInfoFields},
    {"iPhoneKeyboard_InternalConstructorHelperArguments", sizeof(ManagedKeyboardArguments), kKeyboardArgumentFields},
    {"InternalDrawTextureArguments", sizeof(ManagedDrawTextureArguments), kDrawTextureArgumentFields},
    {"Internal_DrawArguments", sizeof(ManagedStyleDrawArguments), kStyleDrawArgumentFields},
    {"Internal_DrawWithTextSelectionArguments", sizeof(ManagedStyleSelectionArguments), kStyleSelectionArgumentFields},
};

// Instance fields of a reference class, so their offsets are counted after the object header.
constexpr ManagedFieldOffset kStyleStateFields[] = {{"background", offsetof(ManagedStyleState, background)},
                                                    {"m_TextColor", offsetof(ManagedStyleState, textColor)},
                                                    {"owner", offsetof(ManagedStyleState, owner)}};
// Only left, bottom and owner are listed. With right and top between them, m_Bottom must land at
// byte 12 and m_SourceStyle at byte 16.
constexpr ManagedFieldOffset kEdgeOffsetsFields[] = {{"m_Left", offsetof(ManagedEdgeOffsets, left)},
                                                     {"m_Bottom", offsetof(ManagedEdgeOffsets, bottom)},
                                                     {"m_SourceStyle", offsetof(ManagedEdgeOffsets, owner)}};
// Pointers are 8 bytes here (the header asserts imagePosition at 120). The states array starts at
// 16, so onFocused, the eighth slot, is 16 + 7 * 8 = 72. offsets starts at 80, so m_Padding is 88,
// m_Margin 96 and overflow 104. Only the first and last state slots are listed; the six between
// are taken to follow at pointer stride.
constexpr ManagedFieldOffset kGUIStyleFields[] = {
    {"m_Ptr", offsetof(ManagedGUIStyle, nativeStyle)},
    {"m_Name", offsetof(ManagedGUIStyle, name)},
    {"m_Normal", offsetof(ManagedGUIStyle, states)},
    {"onFocused", offsetof(ManagedGUIStyle, states) + 7 * sizeof(MonoObject*)},
    {"border", offsetof(ManagedGUIStyle, offsets)},
    {"m_Padding", offsetof(ManagedGUIStyle, offsets) + sizeof(MonoObject*)},
    {"m_Margin", offsetof(ManagedGUIStyle, offsets) + 2 * sizeof(MonoObject*)},
    {"overflow", offsetof(ManagedGUIStyle, offsets) + 3 * sizeof(MonoObject*)},
    {"font", offsetof(ManagedGUIStyle, font)},
    {"imagePosition", offsetof(ManagedGUIStyle, imagePosition)},
    {"alignment", offsetof(ManagedGUIStyle, alignment)},
    {"wordWrap", offsetof(ManagedGUIStyle, wordWrap)},
    {"clipping", offsetof(ManagedGUIStyle, clipping)},
    {"m_ContentOffset", offsetof(ManagedGUIStyle, contentOffset)},
    {"m_ClipOffset", offsetof(ManagedGUIStyle, clipOffset)},
    {"m_FixedWidth", offsetof(ManagedGUIStyle, fixedWidth)},
    {"m_FixedHeight", offsetof(ManagedGUIStyle, fixedHeight)},
    {"fontSize", offsetof(ManagedGUIStyle, fontSize)},
    {"fontStyle", offsetof(ManagedGUIStyle, fontStyle)},
    {"m_StretchWidth", offsetof(ManagedGUIStyle, stretchWidth)},
    {"m_StretchHeight", offsetof(ManagedGUIStyle, stretchHeight)}};

// Classes whose instance fields native code reads in place.
struct RecordClassLayout {
    // Looked up in the VeltoEngine namespace, like the value types.
    const char* className;
    // The byte count of instance fields after the object header.
    size_t size;
    // Offsets counted from the end of the object header.
    std::span<const ManagedFieldOffset> fields;
};
// Checked with VerifyManagedRecordClassLayout: each must be a reference class, not a value type.
const RecordClassLayout kRecordClassLayouts[] = {
    {"StyleState", sizeof(ManagedStyleState), kStyleStateFields},
    {"EdgeOffsets", sizeof(ManagedEdgeOffsets), kEdgeOffsetsFields},
    {"GUIStyle", sizeof(ManagedGUIStyle), kGUIStyleFields},
};

// VeltoEngine.Event is a class whose instance fields are the native event
// record, copied in as one block behind the object header.
constexpr ManagedFieldOffset kEventFields[] = {{"m_Type", offsetof(InputEvent, type)},
                                               {"m_MousePosition", offsetof(InputEvent, mousePosition)},
                                               {"m_Delta", offsetof(InputEvent, delta)},
                                               {"m_Button", offsetof(InputEvent, button)},
                                               {"m_Modifiers", offsetof(InputEvent, modifiers)},
                                               {"m_Pressure", offsetof(InputEvent, pressure)},
                                               {"m_ClickCount", offsetof(InputEvent, clickCount)},
                                               {"m_Character", offsetof(InputEvent, character)},
                                               {"m_KeyCode", offsetof(InputEvent, keyCode)},
                                               {"m_CommandName", offsetof(InputEvent, commandName)}};

// Builds the dotted name used in error messages, for example "VeltoEngine.Vector3". A class with
// no namespace gives its bare name.
std::string ClassName(MonoClass* klass)
{
    // mono_class_get_namespace yields an empty string for a class with no namespace, which selects
    // the bare-name branch.
    const std::string space = mono_class_get_namespace(klass);
    return space.empty() ? mono_class_get_name(klass) : space + "." + mono_class_get_name(klass);
}

} // namespace

bool VerifyManagedValueLayout(MonoClass* valueClass, size_t size, std::span<const ManagedFieldOffset> fields)
{
    // A null class fails without logging; VerifyManagedValueLayouts only calls this with a class
    // it found.
    if (valueClass == nullptr)
        return false;
    const std::string name = ClassName(valueClass);
    bool matches = true;
    // The value size excludes the object header, so it compares directly with sizeof of the native
    // record.
    const size_t managedSize = static_cast<size_t>(mono_class_value_size(valueClass, nullptr));
    // The size mismatch is logged but the field loop still runs, so one pass reports every wrong
    // field too.
    if (!mono_class_is_valuetype(valueClass) || managedSize != size) {
        VELTO_ERROR("%s is not a value of %d bytes: native code cannot read it in place", name.c_str(),
                    static_cast<int>(size));
        matches = false;
    }
    // A field the class lacks gets the same error as one at the wrong offset.
    for (const ManagedFieldOffset& expected : fields) {
        MonoClassField* field = mono_class_get_field_from_name(valueClass, expected.name);
        // The runtime counts value-type field offsets from the start of the boxed object.
        if (field != nullptr && mono_field_get_offset(field) == expected.offset + sizeof(MonoObject))
            continue;
        // The message shows the expected offset counted from the value start, not the offset the
        // runtime reported.
        VELTO_ERROR("%s.%s is not at byte %d: native code cannot read it in place", name.c_str(), expected.name,
                    static_cast<int>(expected.offset));
        matches = false;
    }
    return matches;
}

bool VerifyManagedRecordClassLayout(MonoClass* recordClass, size_t size, std::span<const ManagedFieldOffset> fields)
{
    if (recordClass == nullptr)
        return false;
    // Computed once for all the error messages below.
    const std::string name = ClassName(recordClass);
    bool matches = true;
    // The instance size includes the header. For a record of N bytes of fields, the runtime must
    // report N plus sizeof(MonoObject).
    const size_t managedSize = static_cast<size_t>(mono_class_instance_size(recordClass)) - sizeof(MonoObject);
    // The condition is the reverse of the value check: a value type fails here.
    if (mono_class_is_valuetype(recordClass) || managedSize != size) {
        VELTO_ERROR("%s is not a class of %d bytes of fields: native code cannot copy its record in", name.c_str(),
                    static_cast<int>(size));
        matches = false;
    }
    for (const ManagedFieldOffset& expected : fields) {
        MonoClassField* field = mono_class_get_field_from_name(recordClass, expected.name);
        // Instance field offsets are counted from the object start, like boxed value fields, so
        // the expected offset is shifted by the header size. With a 16-byte header, m_Type
        // expected at byte 0 must be reported at 16.
        if (field != nullptr && mono_field_get_offset(field) == expected.offset + sizeof(MonoObject))
            continue;
        VELTO_ERROR("%s.%s is not at byte %d: native code cannot copy its record in", name.c_str(), expected.name,
                    static_cast<int>(expected.offset));
        matches = false;
    }
    return matches;
}

bool VerifyManagedValueLayouts(MonoImage* engineImage)
{
    // A missing image fails without logging.
    if (engineImage == nullptr)
        return false;
    bool matches = true;
    // The GUI event is checked as a record class against the whole native InputEvent.
    MonoClass* eventClass = mono_class_from_name(engineImage, "VeltoEngine", "Event");
    // A class not found is skipped, so a missing Event class passes.
    if (eventClass != nullptr && !VerifyManagedRecordClassLayout(eventClass, sizeof(InputEvent), kEventFields))
        matches = false;
    // Every table is checked even after a failure, so all mismatches are logged in one run.
    for (const ValueLayout& layout : kValueLayouts) {
        MonoClass* klass = mono_class_from_name(engineImage, "VeltoEngine", layout.className);
        if (klass != nullptr && !VerifyManagedValueLayout(klass, layout.size, layout.fields))
            matches = false;
    }
    for (const RecordClassLayout& layout : kRecordClassLayouts) {
        MonoClass* klass = mono_class_from_name(engineImage, "VeltoEngine", layout.className);
        if (klass != nullptr && !VerifyManagedRecordClassLayout(klass, layout.size, layout.fields))
            matches = false;
    }
    return matches;
}

} // namespace Velto

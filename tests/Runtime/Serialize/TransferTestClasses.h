#pragma once
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/BitField.h"
#include "Runtime/BaseClasses/TaggedObjectPointer.h"
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Rect.h"
#include "Runtime/Utilities/Vector2.h"
#include "Runtime/Utilities/Vector3.h"
#include "Runtime/Utilities/Vector4.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Velto::Testing {

// A record with a field list of its own; its list starts with an alignment
// point that has nothing to mark.
struct TestRecord {
    float x = 0.0f;
    float y = 0.0f;

    static const char* GetTypeString() { return "TestRecord"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Align();
        transfer.SetVersion(3);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
    bool operator==(const TestRecord&) const = default;
};

struct PPtrLess {
    bool operator()(const PPtr<Object>& a, const PPtr<Object>& b) const { return a.GetInstanceID() < b.GetInstanceID(); }
};

// Only fixed-size fields.
class TestFixedSize : public EditorExtension {
    VELTO_DECLARE_OBJECT_CLASS_WITH_ID(TestFixedSize, EditorExtension, 190)
    VELTO_DECLARE_TRANSFER()
public:
    using Super::Super;

    float m_Speed = 0.0f;
    int32_t m_Count = 0;
    PPtr<Object> m_Target;
    TestRecord m_Record;
};

// One field of every kind, with the meta flags that matter to remapping.
class TestSerializable : public NamedObject {
    VELTO_DECLARE_OBJECT_CLASS_WITH_ID(TestSerializable, NamedObject, 191)
    VELTO_DECLARE_TRANSFER()
public:
    using Super::Super;

    bool m_Enabled = false;
    int32_t m_Count = 0;
    TestRecord m_Record;
    std::vector<int32_t> m_Values;
    std::vector<uint8_t> m_Bytes;
    std::map<int32_t, std::string> m_Names;
    PPtr<NamedObject> m_Target;             // 0x80: cleared when unmapped
    std::vector<PPtr<Object>> m_Children;   // 0x40: followed by the collector
    TaggedPPtr<Object> m_Owner;             // 0x40
    PPtr<Object> m_Kept;                    // 0x2 | 0x4
    PPtr<Object> m_Cloned;                  // 0x4
    PPtr<Object> m_Plain;                   // no flags
    std::map<PPtr<Object>, int32_t, PPtrLess> m_Weights;
    std::vector<uint8_t> m_Blob;            // a raw byte block
};


// One field of every math record.
class TestMathFields : public EditorExtension {
    VELTO_DECLARE_OBJECT_CLASS_WITH_ID(TestMathFields, EditorExtension, 193)
    VELTO_DECLARE_TRANSFER()
public:
    using Super::Super;

    Vector2f m_UV{};
    Vector3f m_LocalPosition{};
    Vector4f m_Tangent{};
    Quaternionf m_LocalRotation{};
    ColorRGBAf m_Color{};
    ColorRGBA32 m_Color32{};
    Rectf m_Rect{};
    BitField m_CullingMask;
    Matrix4x4f m_Matrix{};
    AABB m_Bounds{};
};

} // namespace Velto::Testing

#include "Runtime/Graphics/Transform.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Threads/ThreadUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MathUtility.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(Transform, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(Transform)

namespace {

constexpr float kScaleEpsilon = 0.0001f;
constexpr float kInverseScaleEpsilon = 0.00001f;
constexpr float kAxisEpsilon = 0.00001f;
constexpr int kCacheStackSize = 31;
constexpr int kMaxPathSearchDepth = 2000;

float SafeInverse(float s)
{
    return std::fabs(s) > kInverseScaleEpsilon ? 1.0f / s : 0.0f;
}

Vector3f InverseScale(const Vector3f& scale)
{
    return Vector3f(SafeInverse(scale.x), SafeInverse(scale.y), SafeInverse(scale.z));
}

float FiniteOrZero(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

// this x other for 3x3 matrices.
Matrix3x3f Multiply(const Matrix3x3f& a, const Matrix3x3f& b)
{
    Matrix3x3f result = a;
    result *= b;
    return result;
}

Matrix3x3f RotationMatrix(const Quaternionf& rotation)
{
    Matrix3x3f matrix;
    QuaternionToMatrix(rotation, matrix);
    return matrix;
}

} // namespace

uint32_t ClassifyTransformScale(const Vector3f& scale)
{
    if (std::fabs(scale.x - scale.y) < kScaleEpsilon && std::fabs(scale.y - scale.z) < kScaleEpsilon) {
        if (std::fabs(scale.x - 1.0f) < kScaleEpsilon)
            return kNoScaleTransform;
        return scale.x > 0.0f ? kUniformScaleTransform : kNonUniformScaleTransform | kOddNegativeScaleTransform;
    }
    if (scale.x <= 0.0f || scale.y <= 0.0f || scale.z <= 0.0f)
        return kNonUniformScaleTransform | kOddNegativeScaleTransform;
    return kNonUniformScaleTransform;
}

Transform::Transform(AllocatorLabel label, ObjectCreationMode mode) : Super(label, mode)
{
}

template<class TransferFunction>
void Transform::Transfer(TransferFunction& transfer)
{
    // A transform read again under another father leaves the old father's
    // list (the link repair puts it into the new one's).
    Transform* previousFather = nullptr;
    if constexpr (TransferFunction::kIsReading) {
        if (m_Father.IsResolved())
            previousFather = DynamicObjectCast<Transform>(reinterpret_cast<Object*>(m_Father.GetWord()));
    }
    Super::Transfer(transfer);
    transfer.Transfer(m_LocalRotation, "m_LocalRotation", 0x800);
    transfer.Transfer(m_LocalPosition, "m_LocalPosition", 0x800);
    transfer.Transfer(m_LocalScale, "m_LocalScale", 0x800);
    transfer.Transfer(m_Children, "m_Children", 0x10061);
    transfer.Transfer(m_Father, "m_Father", 0x10081);
    m_ScaleKind = ClassifyTransformScale(m_LocalScale);
    // Reading and remapping may change the father and the children. Objects
    // the loading thread reads join the scene on the main thread later.
    if (CurrentThreadIsMainThread())
        MarkTransformListenersChanged();
    if constexpr (TransferFunction::kIsReading) {
        if (previousFather != nullptr && m_Father.GetInstanceID() != previousFather->GetInstanceID())
            previousFather->RemoveChildEntries(GetInstanceID());
        m_LinksChecked = 0;
    }
}

// ---- Virtual operations ----

void Transform::ActivateAfterLoad(int loadMode)
{
    Super::ActivateAfterLoad(loadMode);
    // Links read from a file are repaired first, and a pose holding NaN or
    // infinity is cleaned as the consistency check does. A finite pose is
    // kept exactly as read (a file written back stays byte for byte the same).
    if (m_LinksChecked == 0) {
        if (PoseIsFinite())
            RepairHierarchyLinks();
        else
            CheckConsistency();
    }
    InvalidateCheckedSubtreeCaches();
    if ((loadMode & 1) == 0) {
        m_ScaleKind = ClassifyTransformScale(m_LocalScale);
        SendTransformChanged(kAllTransformChanged);
    }
}

void Transform::ResetToDefaults()
{
    m_LocalRotation = Quaternionf::identity;
    m_LocalPosition = Vector3f::zero;
    m_LocalScale = Vector3f::one;
    m_ScaleKind = ClassifyTransformScale(m_LocalScale);
}

int32_t Transform::GetCallbackInterest()
{
    GameObject* const gameObject = GetGameObjectPtr();
    return gameObject != nullptr && GameObjectHandlesMessage(*gameObject, kOnTransformChanged)
               ? kTransformChangedInterest
               : 0;
}

void Transform::CheckConsistency()
{
    Super::CheckConsistency();

    m_LocalRotation = Quaternionf(FiniteOrZero(m_LocalRotation.x), FiniteOrZero(m_LocalRotation.y),
                                  FiniteOrZero(m_LocalRotation.z), FiniteOrZero(m_LocalRotation.w));
    m_LocalPosition = Vector3f(FiniteOrZero(m_LocalPosition.x), FiniteOrZero(m_LocalPosition.y),
                               FiniteOrZero(m_LocalPosition.z));
    m_LocalScale = Vector3f(FiniteOrZero(m_LocalScale.x), FiniteOrZero(m_LocalScale.y), FiniteOrZero(m_LocalScale.z));
    m_LocalRotation = NormalizeQuaternionSafe(m_LocalRotation);
    m_ScaleKind = ClassifyTransformScale(m_LocalScale);

    RepairHierarchyLinks();
}

bool Transform::PoseIsFinite() const
{
    const float values[] = {m_LocalRotation.x, m_LocalRotation.y, m_LocalRotation.z, m_LocalRotation.w,
                            m_LocalPosition.x, m_LocalPosition.y, m_LocalPosition.z, m_LocalScale.x,
                            m_LocalScale.y,    m_LocalScale.z};
    return std::all_of(std::begin(values), std::end(values), [](float value) { return std::isfinite(value); });
}

// ---- Link repair ----

namespace {

// "Transform "Arm" (instance ID 10004)": the game object's name when it is in
// memory already (a report loads nothing), and the instance ID.
std::string DescribeTransform(const Transform& transform)
{
    const TaggedObjectPointer& owner = transform.GetGameObjectReference();
    Object* const object = owner.IsResolved() ? reinterpret_cast<Object*>(owner.GetWord())
                                              : FindObjectInRegistry(owner.GetInstanceID());
    std::string text = "Transform ";
    if (const GameObject* const gameObject = DynamicObjectCast<GameObject>(object))
        text += std::string("\"") + gameObject->GetName() + "\" ";
    return text + "(instance ID " + std::to_string(transform.GetInstanceID()) + ")";
}

// The transform of a child entry whose object was loaded (or failed to load)
// before: looked up, never loaded. The entry keeps the result.
Transform* LoadedChildOfEntry(TaggedObjectPointer& entry)
{
    Object* const object = entry.IsResolved() ? reinterpret_cast<Object*>(entry.GetWord())
                                              : FindObjectInRegistry(entry.GetInstanceID());
    entry.SetObject(object);
    return DynamicObjectCast<Transform>(object);
}

} // namespace

// Makes the links of read data safe to walk: afterwards the father chain ends
// at a root, and every child entry is a distinct loaded transform whose father
// is this one. Loading a listed object activates it, and its own repair may
// add or drop entries of this transform's list (or of its father's), so all
// loads happen before a list is walked, and the walks that change lists load
// nothing.
void Transform::RepairHierarchyLinks()
{
    MarkTransformListenersChanged();
    // A father chain that comes back here (this transform its own father, or
    // a longer loop): the loop is cut at this transform, which becomes a root.
    if (FatherChainLoopsBack()) {
        LogFormatted(kLogModeError, GetInstanceID(), __FILE__, __LINE__,
                     "CheckConsistency: the father chain of %s loops back to it; it becomes a root",
                     DescribeTransform(*this).c_str());
        Transform* const father = GetParent();
        m_Father.SetObject(nullptr);
        father->RemoveChildEntries(GetInstanceID());
    }

    if (Transform* const father = GetParent()) {
        if (father->GetGameObjectPtr() == nullptr) {
            LogFormatted(kLogModeError, GetInstanceID(), __FILE__, __LINE__,
                         "CheckConsistency: the father of %s has no game object; it becomes a root",
                         DescribeTransform(*this).c_str());
            m_Father.SetObject(nullptr);
            father->RemoveChildEntries(GetInstanceID());
        } else if (!father->ListsChild(*this)) {
            father->m_Children.push_back(TaggedPPtr<Transform>(this));
        }
    }

    // The IDs are copied out first (on the stack for a usual child count):
    // the loads may change the list.
    constexpr size_t kStackChildIDs = 32;
    InstanceID stackIDs[kStackChildIDs];
    std::vector<InstanceID> heapIDs;
    size_t unloadedCount = 0;
    for (const TaggedPPtr<Transform>& entry : m_Children)
        unloadedCount += entry.IsResolved() ? 0 : 1;
    if (unloadedCount > kStackChildIDs)
        heapIDs.resize(unloadedCount);
    InstanceID* const unloaded = unloadedCount > kStackChildIDs ? heapIDs.data() : stackIDs;
    size_t copied = 0;
    for (const TaggedPPtr<Transform>& entry : m_Children) {
        if (!entry.IsResolved())
            unloaded[copied++] = entry.GetInstanceID();
    }
    for (size_t i = 0; i < unloadedCount; ++i)
        (void)PPtrToObject(unloaded[i]);

    const InstanceID selfID = GetInstanceID();
    bool repeated = false;
    size_t kept = 0;
    for (size_t i = 0; i < m_Children.size(); ++i) {
        Transform* const child = LoadedChildOfEntry(m_Children[i]);
        if (child == nullptr) {
            LogMessage("CheckConsistency: Transform child can't be loaded", 0, __FILE__, __LINE__, kLogModeError,
                       selfID);
            continue;
        }
        if (child == this) {
            LogFormatted(kLogModeError, selfID, __FILE__, __LINE__,
                         "CheckConsistency: %s lists itself as its child; the entry is dropped",
                         DescribeTransform(*this).c_str());
            continue;
        }
        if (child->m_Father.GetInstanceID() != selfID) {
            LogMessage("CheckConsistency: Transform child has another parent", 0, __FILE__, __LINE__, kLogModeError,
                       child->GetInstanceID());
            continue;
        }
        if (child->m_ListedMark != 0) {
            repeated = true;
            continue;
        }
        child->m_ListedMark = 1;
        m_Children[kept++] = m_Children[i];
    }
    m_Children.erase(m_Children.begin() + static_cast<std::ptrdiff_t>(kept), m_Children.end());
    for (TaggedPPtr<Transform>& entry : m_Children)
        entry.Get()->m_ListedMark = 0;
    if (repeated)
        LogFormatted(kLogModeError, selfID, __FILE__, __LINE__,
                     "CheckConsistency: %s lists a child more than once; the repeated entries are dropped",
                     DescribeTransform(*this).c_str());
    m_LinksChecked = 1;

    // A transform that no game object holds (none is named, or the one named
    // does not list it) is no part of a hierarchy: destroying a hierarchy
    // and the unused-asset collection reach transforms through their game
    // objects only, so it could outlive its father or be deleted under its
    // children.
    if (GetGameObjectPtr() == nullptr)
        LeaveHierarchy();
}

// The father's list lets go of this transform and its loaded children
// become roots; children loaded later find a father without a game object and
// become roots themselves. Loads nothing but the father.
void Transform::LeaveHierarchy()
{
    bool cut = false;
    if (Transform* const father = GetParent()) {
        father->RemoveChildEntries(GetInstanceID());
        cut = true;
    }
    m_Father.SetObject(nullptr);
    const InstanceID selfID = GetInstanceID();
    for (TaggedPPtr<Transform>& entry : m_Children) {
        Transform* const child = LoadedChildOfEntry(entry);
        if (child != nullptr && child != this && child->m_Father.GetInstanceID() == selfID) {
            child->m_Father.SetObject(nullptr);
            child->InvalidateCheckedSubtreeCaches();
        }
    }
    cut = cut || !m_Children.empty();
    m_Children.clear();
    if (cut)
        LogFormatted(kLogModeError, selfID, __FILE__, __LINE__,
                     "CheckConsistency: %s has no game object; it leaves the hierarchy and its children become roots",
                     DescribeTransform(*this).c_str());
}

// True when walking up the fathers from this transform comes back to it. A
// loop higher up that does not pass through here ends the walk too (Brent's
// cycle detection: the tortoise jumps to the hare at powers of two).
bool Transform::FatherChainLoopsBack()
{
    Transform* tortoise = this;
    Transform* hare = GetParent();
    uint64_t power = 1;
    uint64_t length = 1;
    while (hare != nullptr && hare != this) {
        if (hare == tortoise)
            return false;
        if (length == power) {
            tortoise = hare;
            power *= 2;
            length = 0;
        }
        hare = hare->GetParent();
        ++length;
    }
    return hare == this;
}

// Drops every entry naming the child; loads nothing.
void Transform::RemoveChildEntries(InstanceID childID)
{
    MarkTransformListenersChanged();
    size_t kept = 0;
    for (size_t i = 0; i < m_Children.size(); ++i) {
        if (m_Children[i].GetInstanceID() != childID)
            m_Children[kept++] = m_Children[i];
    }
    m_Children.erase(m_Children.begin() + static_cast<std::ptrdiff_t>(kept), m_Children.end());
}

// An entry names the child when it holds the child's pointer or its
// unresolved ID, or points to an object of the child's ID. The words are
// compared first, from one past the last entry found (wrapping round): while
// a father loads its children in list order every entry is still an
// unresolved ID, the next child is at that place, and no object needs to be
// touched.
bool Transform::ListsChild(const Transform& child) const
{
    const uintptr_t pointerWord = reinterpret_cast<uintptr_t>(&child);
    TaggedObjectPointer idForm;
    idForm.SetInstanceID(child.GetInstanceID());
    const uintptr_t idWord = idForm.GetWord();
    const size_t count = m_Children.size();
    const size_t start = m_ChildSearchStart < count ? m_ChildSearchStart : 0;
    bool anyOtherResolved = false;
    for (size_t step = 0, i = start; step < count; ++step, i = i + 1 < count ? i + 1 : 0) {
        const uintptr_t word = m_Children[i].GetWord();
        if (word == pointerWord || word == idWord) {
            m_ChildSearchStart = static_cast<uint32_t>(i + 1);
            return true;
        }
        anyOtherResolved |= word != 0 && (word & 1) == 0;
    }
    if (!anyOtherResolved)
        return false;
    const InstanceID childID = child.GetInstanceID();
    for (const TaggedPPtr<Transform>& entry : m_Children) {
        if (entry.IsResolved() && entry.GetInstanceID() == childID)
            return true;
    }
    return false;
}

// The cache invalidation of an activation: it enters only children whose
// links are checked (an unchecked one is still being loaded; its own
// activation invalidates its subtree), and loads nothing.
void Transform::InvalidateCheckedSubtreeCaches()
{
    m_CacheValid = 0;
    if (m_LinksChecked == 0)
        return;
    for (const TaggedPPtr<Transform>& entry : m_Children) {
        if (!entry.IsResolved())
            continue;
        if (Transform* const child = DynamicObjectCast<Transform>(reinterpret_cast<Object*>(entry.GetWord())))
            child->InvalidateCheckedSubtreeCaches();
    }
}

// ---- Local pose ----

Vector3f Transform::GetLocalEulerAngles() const
{
    return QuaternionToEuler(NormalizeQuaternionSafe(m_LocalRotation)) * (180.0f / kPI);
}

void Transform::SetLocalPosition(const Vector3f& position)
{
    m_LocalPosition = position;
    SendTransformChanged(kPositionChanged);
}

void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    m_LocalRotation = rotation;
    SendTransformChanged(kRotationChanged);
}

void Transform::SetLocalRotationNormalized(const Quaternionf& rotation)
{
    m_LocalRotation = NormalizeQuaternionSafe(rotation);
    SendTransformChanged(kRotationChanged);
}

void Transform::SetLocalEulerAngles(const Vector3f& eulerDegrees)
{
    // Deg2Rad's factor, 0.0174532942: kPI / 180 rounds one float step lower.
    SetLocalRotationNormalized(EulerToQuaternion(eulerDegrees * Deg2Rad(1.0f)));
}

void Transform::SetLocalScale(const Vector3f& scale)
{
    m_LocalScale = scale;
    m_ScaleKind = ClassifyTransformScale(m_LocalScale);
    SendTransformChanged(kAllTransformChanged);
}

void Transform::SetLocalRotationPositionScale(const Quaternionf& rotation, const Vector3f& position,
                                              const Vector3f& scale)
{
    m_LocalRotation = NormalizeQuaternionSafe(rotation);
    m_LocalPosition = position;
    m_LocalScale = scale;
    m_ScaleKind = ClassifyTransformScale(m_LocalScale);
    SendTransformChanged(kAllTransformChanged);
}

// ---- World pose ----

Quaternionf Transform::ComputeWorldRotation()
{
    Quaternionf rotation = m_LocalRotation;
    for (Transform* parent = GetParent(); parent != nullptr; parent = parent->GetParent())
        rotation = parent->m_LocalRotation * rotation;
    return rotation;
}

Transform* Transform::ResolveAndCheckFather() const
{
    Transform* const father = m_Father.Get();
    if (father != nullptr)
        m_CheckedFatherWord = m_Father.GetWord();
    return father;
}

Vector3f Transform::ComputeWorldPosition()
{
    Vector3f position = m_LocalPosition;
    for (Transform* parent = GetParent(); parent != nullptr; parent = parent->GetParent())
        position = RotateVectorByQuat(parent->m_LocalRotation, Scale(parent->m_LocalScale, position)) +
                   parent->m_LocalPosition;
    return position;
}

void Transform::ComputeWorldPositionAndRotation(Vector3f& position, Quaternionf& rotation)
{
    position = m_LocalPosition;
    rotation = m_LocalRotation;
    for (Transform* parent = GetParent(); parent != nullptr; parent = parent->GetParent()) {
        position = RotateVectorByQuat(parent->m_LocalRotation, Scale(parent->m_LocalScale, position)) +
                   parent->m_LocalPosition;
        rotation = parent->m_LocalRotation * rotation;
    }
}

Vector3f Transform::ComputeWorldPoint(const Vector3f& point)
{
    Vector3f position = point;
    for (Transform* transform = this; transform != nullptr; transform = transform->GetParent())
        position = RotateVectorByQuat(transform->m_LocalRotation, Scale(transform->m_LocalScale, position)) +
                   transform->m_LocalPosition;
    return position;
}

Vector3f Transform::ComputeLocalPoint(const Vector3f& worldPoint)
{
    Transform* const parent = GetParent();
    Vector3f point = parent != nullptr ? parent->ComputeLocalPoint(worldPoint) : worldPoint;
    point = RotateVectorByQuat(Conjugate(m_LocalRotation), point - m_LocalPosition);
    if (m_ScaleKind != kNoScaleTransform)
        point = Scale(point, InverseScale(m_LocalScale));
    return point;
}

Vector3f Transform::ComputeWorldDirection(const Vector3f& direction)
{
    return RotateVectorByQuat(ComputeWorldRotation(), direction);
}

Vector3f Transform::ComputeLocalDirection(const Vector3f& worldDirection)
{
    return RotateVectorByQuat(Conjugate(ComputeWorldRotation()), worldDirection);
}

Matrix3x3f Transform::ComputeWorldRotationAndScale()
{
    Matrix3x3f scale;
    scale.SetScale(m_LocalScale);
    const Matrix3x3f local = Multiply(RotationMatrix(m_LocalRotation), scale);
    Transform* const parent = GetParent();
    return parent != nullptr ? Multiply(parent->ComputeWorldRotationAndScale(), local) : local;
}

Matrix3x3f Transform::ComputeWorldScaleMatrix()
{
    return Multiply(RotationMatrix(Conjugate(ComputeWorldRotation())), ComputeWorldRotationAndScale());
}

Vector3f Transform::ComputeWorldScale()
{
    const Matrix3x3f scale = ComputeWorldScaleMatrix();
    return Vector3f(scale.Get(0, 0), scale.Get(1, 1), scale.Get(2, 2));
}

void Transform::SetWorldPositionInternal(const Vector3f& position)
{
    Transform* const parent = GetParent();
    m_LocalPosition = parent != nullptr ? parent->ComputeLocalPoint(position) : position;
}

void Transform::SetWorldRotationInternal(const Quaternionf& rotation)
{
    Transform* const parent = GetParent();
    m_LocalRotation =
        NormalizeQuaternionSafe(parent != nullptr ? Conjugate(parent->ComputeWorldRotation()) * rotation : rotation);
}

void Transform::SetWorldPosition(const Vector3f& position)
{
    Transform* const parent = GetParent();
    SetLocalPosition(parent != nullptr ? parent->ComputeLocalPoint(position) : position);
}

void Transform::SetWorldRotation(const Quaternionf& rotation)
{
    Transform* const parent = GetParent();
    SetLocalRotationNormalized(parent != nullptr ? Conjugate(parent->ComputeWorldRotation()) * rotation : rotation);
}

void Transform::SetWorldPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    SetWorldPositionInternal(position);
    SetWorldRotationInternal(rotation);
    SendTransformChanged(kPositionChanged | kRotationChanged);
}

void Transform::SetWorldPositionWithoutNotification(const Vector3f& position)
{
    SetWorldPositionInternal(position);
}

void Transform::SetWorldPositionAndRotationWithoutNotification(const Vector3f& position, const Quaternionf& rotation)
{
    SetWorldPositionInternal(position);
    SetWorldRotationInternal(rotation);
}

void Transform::SetWorldRotationAndScale(const Matrix3x3f& worldRotationAndScale)
{
    m_LocalScale = Vector3f::one;
    Matrix3x3f inverse = ComputeWorldRotationAndScale();
    inverse.Invert();
    const Matrix3x3f local = Multiply(inverse, worldRotationAndScale);
    m_LocalScale = Vector3f(local.Get(0, 0), local.Get(1, 1), local.Get(2, 2));
    m_ScaleKind = ClassifyTransformScale(m_LocalScale);
    SendTransformChanged(kAllTransformChanged);
}

void Transform::RotateTransformAroundLocalAxis(const Vector3f& axis, float angleRadians)
{
    if (SqrMagnitude(axis) <= kAxisEpsilon)
        return;
    m_LocalRotation = NormalizeQuaternion(m_LocalRotation * AxisAngleToQuaternion(Normalize(axis), angleRadians));
    SendTransformChanged(kRotationChanged);
}

void Transform::RotateTransformAroundWorldAxis(const Vector3f& axis, float angleRadians)
{
    RotateTransformAroundLocalAxis(ComputeLocalDirection(axis), angleRadians);
}

// ---- Matrices ----

uint32_t Transform::ComputeLocalMatrix(Matrix4x4f& matrix) const
{
    if (m_ScaleKind == kNoScaleTransform)
        matrix.SetTR(m_LocalPosition, m_LocalRotation);
    else
        matrix.SetTRS(m_LocalPosition, m_LocalRotation, m_LocalScale);
    return m_ScaleKind;
}

// Bit 2 goes when bit 4 is set; bit 8 stays only when the lossy world scale
// has an odd number of negative components (a mirroring chain).
uint32_t Transform::CleanChainFlags(uint32_t flags)
{
    if ((flags & kNonUniformScaleTransform) != 0)
        flags &= ~static_cast<uint32_t>(kUniformScaleTransform);
    if ((flags & kOddNegativeScaleTransform) != 0) {
        const Vector3f scale = ComputeWorldScale();
        const int negatives = (scale.x < 0.0f ? 1 : 0) + (scale.y < 0.0f ? 1 : 0) + (scale.z < 0.0f ? 1 : 0);
        if ((negatives & 1) == 0)
            flags &= ~static_cast<uint32_t>(kOddNegativeScaleTransform);
    }
    return flags;
}

Matrix4x4f Transform::ComputeWorldRTMatrix()
{
    Vector3f position;
    Quaternionf rotation;
    ComputeWorldPositionAndRotation(position, rotation);
    Matrix4x4f matrix;
    matrix.SetTR(position, rotation);
    return matrix;
}

Matrix4x4f Transform::ComputeWorldToLocalNoScale()
{
    Vector3f position;
    Quaternionf rotation;
    ComputeWorldPositionAndRotation(position, rotation);
    Matrix4x4f matrix;
    matrix.SetTRInverse(position, rotation);
    return matrix;
}

uint32_t Transform::ComputeWorldRTMatrixAndFlags(Matrix4x4f& matrix)
{
    uint32_t flags = m_ScaleKind;
    for (Transform* parent = GetParent(); parent != nullptr; parent = parent->GetParent())
        flags |= parent->m_ScaleKind;
    matrix = ComputeWorldRTMatrix();
    return CleanChainFlags(flags);
}

uint32_t Transform::ComputeLocalToWorldWithUniformScale(Matrix4x4f& matrix, float& uniformScale)
{
    uint32_t flags = ComputeLocalMatrix(matrix);
    uniformScale = m_LocalScale.x;
    for (Transform* parent = GetParent(); parent != nullptr; parent = parent->GetParent()) {
        Matrix4x4f local;
        flags |= parent->ComputeLocalMatrix(local);
        Matrix4x4f product;
        MultiplyMatrices4x4(local, matrix, product);
        matrix = product;
        uniformScale *= parent->m_LocalScale.x;
    }
    if ((flags & kNonUniformScaleTransform) != 0) {
        matrix = ComputeWorldRTMatrix();
        uniformScale = 1.0f;
    }
    return CleanChainFlags(flags);
}

uint32_t Transform::ComputeLocalToWorld(Matrix4x4f& matrix)
{
    if (m_CacheValid == 0) {
        // This transform and its uncached ancestors, nearest first, on a fixed
        // stack; the walk stops at a cached ancestor, at the root or when full.
        Transform* chain[kCacheStackSize];
        int count = 0;
        Transform* above = this;
        while (above != nullptr && above->m_CacheValid == 0 && count < kCacheStackSize) {
            chain[count++] = above;
            above = above->GetParent();
        }
        // Deeper chains: the next ancestor gets its matrix the iterative way first.
        if (above != nullptr && above->m_CacheValid == 0)
            above->ComputeLocalToWorldIterative();

        const Matrix4x4f* aboveMatrix = above != nullptr ? &above->m_CachedLocalToWorld : nullptr;
        uint32_t aboveFlags = above != nullptr ? above->m_CachedChainFlags : 0;
        for (int i = count - 1; i >= 0; --i) {
            Transform& entry = *chain[i];
            Matrix4x4f local;
            const uint32_t kind = entry.ComputeLocalMatrix(local);
            if (aboveMatrix != nullptr)
                MultiplyMatrices4x4(*aboveMatrix, local, entry.m_CachedLocalToWorld);
            else
                entry.m_CachedLocalToWorld = local;
            entry.m_CachedChainFlags = entry.CleanChainFlags(kind | aboveFlags);
            entry.m_CacheValid = 1;
            entry.m_SilentEpoch = 0;
            aboveMatrix = &entry.m_CachedLocalToWorld;
            aboveFlags = entry.m_CachedChainFlags;
        }
        if (count > 0)
            chain[count - 1]->ClearSilentNotesUpwards();
    }
    matrix = m_CachedLocalToWorld;
    return m_CachedChainFlags;
}

// Multiplies local matrices in front until a cached ancestor or the root;
// caches the result for this transform only.
void Transform::ComputeLocalToWorldIterative()
{
    Matrix4x4f world;
    uint32_t flags = ComputeLocalMatrix(world);
    for (Transform* parent = GetParent(); parent != nullptr; parent = parent->GetParent()) {
        Matrix4x4f product;
        if (parent->m_CacheValid != 0) {
            MultiplyMatrices4x4(parent->m_CachedLocalToWorld, world, product);
            world = product;
            flags |= parent->m_CachedChainFlags;
            break;
        }
        Matrix4x4f local;
        flags |= parent->ComputeLocalMatrix(local);
        MultiplyMatrices4x4(local, world, product);
        world = product;
    }
    m_CachedLocalToWorld = world;
    m_CachedChainFlags = CleanChainFlags(flags);
    m_CacheValid = 1;
    ClearSilentNotesUpwards();
}

void Transform::ClearSilentNotesUpwards()
{
    // A note above a cleared one is cleared too (notes are made bottom-up
    // over whole subtrees), so the walk ends at the first transform without one.
    for (Transform* transform = this; transform != nullptr && transform->m_SilentEpoch != 0;
         transform = transform->GetParent())
        transform->m_SilentEpoch = 0;
}

const Matrix4x4f& Transform::GetLocalToWorldMatrix()
{
    Matrix4x4f matrix;
    ComputeLocalToWorld(matrix);
    return m_CachedLocalToWorld;
}

Matrix4x4f Transform::ComputeWorldToLocalRecursive()
{
    Matrix4x4f matrix;
    matrix.SetTRInverse(m_LocalPosition, m_LocalRotation);
    if (m_ScaleKind != kNoScaleTransform) {
        Matrix4x4f inverseScale;
        inverseScale.SetScale(InverseScale(m_LocalScale));
        Matrix4x4f product;
        MultiplyMatrices4x4(inverseScale, matrix, product);
        matrix = product;
    }
    if (Transform* const parent = GetParent()) {
        const Matrix4x4f fatherWorldToLocal = parent->ComputeWorldToLocalRecursive();
        Matrix4x4f product;
        MultiplyMatrices4x4(matrix, fatherWorldToLocal, product);
        matrix = product;
    }
    return matrix;
}

namespace {

bool ComputeWorldScaleMatrixIf(Transform& transform, Matrix4x4f& matrix, uint32_t kinds)
{
    Matrix4x4f localToWorld;
    if ((transform.ComputeLocalToWorld(localToWorld) & kinds) == 0) {
        matrix = Matrix4x4f::identity;
        return false;
    }
    // Rotation x scale times the inverse rotation: the scale in the object's
    // own axes, without any translation (drawers put the scaled vertices
    // through the rotation and translation after it).
    localToWorld[12] = 0.0f;
    localToWorld[13] = 0.0f;
    localToWorld[14] = 0.0f;
    Matrix4x4f inverseRotation = transform.ComputeWorldToLocalNoScale();
    inverseRotation[12] = 0.0f;
    inverseRotation[13] = 0.0f;
    inverseRotation[14] = 0.0f;
    MultiplyMatrices4x4(inverseRotation, localToWorld, matrix);
    return true;
}

} // namespace

bool Transform::ComputeWorldScaleMatrixIfNonUniform(Matrix4x4f& matrix)
{
    return ComputeWorldScaleMatrixIf(*this, matrix, kNonUniformScaleTransform);
}

bool Transform::ComputeWorldScaleMatrixIfScaled(Matrix4x4f& matrix)
{
    return ComputeWorldScaleMatrixIf(*this, matrix, kUniformScaleTransform | kNonUniformScaleTransform);
}

// ---- Hierarchy ----

bool Transform::IsChildOrSameTransform(const Transform& other) const
{
    for (const Transform* transform = this; transform != nullptr; transform = transform->GetParent()) {
        if (transform == &other)
            return true;
    }
    return false;
}

Transform& Transform::GetRootTransform()
{
    Transform* root = this;
    while (Transform* const parent = root->GetParent())
        root = parent;
    return *root;
}

int Transform::GetTransformDepth() const
{
    int depth = 0;
    for (const Transform* parent = GetParent(); parent != nullptr; parent = parent->GetParent())
        ++depth;
    return depth;
}

bool Transform::ReparentTransform(Transform* newFather, bool keepWorld)
{
    if (newFather != nullptr && newFather->IsChildOrSameTransform(*this))
        return false;

    Vector3f worldPosition;
    Quaternionf worldRotation;
    Matrix3x3f worldRotationAndScale;
    if (keepWorld) {
        ComputeWorldPositionAndRotation(worldPosition, worldRotation);
        worldRotationAndScale = ComputeWorldRotationAndScale();
    }

    if (Transform* const oldFather = GetParent()) {
        ChildContainer& siblings = oldFather->m_Children;
        for (size_t i = 0; i < siblings.size(); ++i) {
            if (siblings[i].Get() == this) {
                siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
    }
    if (newFather != nullptr)
        newFather->m_Children.push_back(TaggedPPtr<Transform>(this));
    m_Father.SetObject(newFather);
    MarkTransformListenersChanged();

    if (keepWorld) {
        SetWorldRotation(worldRotation);
        SetWorldPosition(worldPosition);
        SetWorldRotationAndScale(worldRotationAndScale);
        SendTransformChanged(kParentChanged);
    } else {
        SendTransformChanged(kReparentedTransformChanged);
    }
    InvalidateTransformCacheRecursive();
    return true;
}

void Transform::RemoveFromFatherChildren()
{
    Transform* const father = GetParent();
    if (father == nullptr)
        return;
    MarkTransformListenersChanged();
    ChildContainer& siblings = father->m_Children;
    if (!siblings.empty() && siblings.back().Get() == this) {
        siblings.pop_back();
        return;
    }
    for (size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].Get() == this) {
            siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

// ---- Notifications ----

void Transform::SendTransformChanged(int32_t mask)
{
    const uint64_t epoch = GetTransformListenerEpoch();
    // Found silent before and nothing changed since: every cache below is
    // invalid already and nobody here listens.
    if (m_SilentEpoch == epoch)
        return;
    m_CacheValid = 0;
    bool silent = true;
    if (GameObject* const gameObject = GetGameObjectPtr()) {
        // A word not computed (-1) is worked out for this test only: storing it
        // would stop the next refresh from reporting to the components.
        int32_t interest = gameObject->GetCallbackInterest();
        if (interest == -1) {
            silent = false;
            interest = gameObject->ComputeComponentFlags();
        }
        if ((interest & kTransformChangedInterest) != 0) {
            silent = false;
            MessageData data = MessageData::FromInt(mask);
            SendMessageToComponents(*gameObject, kOnTransformChanged, data);
        }
    }
    const int32_t childMask = mask | kPositionChanged;
    for (size_t i = 0; i < m_Children.size(); ++i) {
        Transform* const child = m_Children[i].Get();
        if (child == nullptr)
            continue;
        // A silent subtree has every cache invalid already and nobody to tell.
        if (child->m_SilentEpoch != GetTransformListenerEpoch())
            child->SendTransformChanged(childMask);
        silent = silent && child->m_SilentEpoch == epoch;
    }
    // Anything a receiver or a load did meanwhile moved the epoch: no note then.
    m_SilentEpoch = silent && GetTransformListenerEpoch() == epoch ? epoch : 0;
}

void Transform::InvalidateTransformCacheRecursive()
{
    m_CacheValid = 0;
    for (TaggedPPtr<Transform>& child : m_Children) {
        if (Transform* const transform = child.Get())
            transform->InvalidateTransformCacheRecursive();
    }
}

void Transform::SendMessageToHierarchy(const MessageIdentifier& message, MessageData& data)
{
    if (GameObject* const gameObject = GetGameObjectPtr())
        SendMessageToComponents(*gameObject, message, data);
    for (size_t i = 0; i < m_Children.size(); ++i) {
        if (Transform* const child = m_Children[i].Get())
            child->SendMessageToHierarchy(message, data);
    }
}

// ---- Path searches ----

namespace {

int gPathSearchDepth = 0;

// Counts nested searches for the time of one call.
class PathSearchDepth {
public:
    PathSearchDepth() { ++gPathSearchDepth; }
    ~PathSearchDepth() { --gPathSearchDepth; }
    bool TooDeep() const { return gPathSearchDepth > kMaxPathSearchDepth; }
};

bool NameEquals(const char* name, const char* component, size_t length)
{
    return std::strlen(name) == length && std::memcmp(name, component, length) == 0;
}

} // namespace

Transform* FindTransformByPath(Transform& from, const char* path)
{
    const PathSearchDepth depth;
    if (depth.TooDeep() || path == nullptr)
        return nullptr;
    if (path[0] == '/')
        return FindRootTransformByPath(path);

    const char* const slash = std::strchr(path, '/');
    const size_t length = slash != nullptr ? static_cast<size_t>(slash - path) : std::strlen(path);

    if (length == 2 && path[0] == '.' && path[1] == '.') {
        Transform* const father = from.GetParent();
        if (slash == nullptr || father == nullptr)
            return father;
        return FindTransformByPath(*father, slash + 1);
    }

    for (int i = 0; i < from.GetChildrenCount(); ++i) {
        Transform* const child = from.GetChild(i);
        if (child == nullptr)
            continue;
        const GameObject* const gameObject = child->GetGameObjectPtr();
        if (gameObject == nullptr || !NameEquals(gameObject->GetName(), path, length))
            continue;
        return slash == nullptr ? child : FindTransformByPath(*child, slash + 1);
    }
    return nullptr;
}

namespace {

// A root candidate: its name must begin the path; the rest (after one '/')
// is empty or found below it, and the result's game object must be active.
Transform* MatchRootCandidate(GameObject& gameObject, const char* path, bool rootsOnly)
{
    const char* const name = gameObject.GetName();
    const size_t nameLength = std::strlen(name);
    if (std::strncmp(name, path, nameLength) != 0)
        return nullptr;
    Transform* const transform = gameObject.GetTransformPtr();
    if (transform == nullptr || (rootsOnly && transform->GetParent() != nullptr))
        return nullptr;
    const char* rest = path + nameLength;
    if (*rest == '/')
        ++rest;
    if (*rest == '\0')
        return gameObject.IsActive() ? transform : nullptr;
    Transform* const found = FindTransformByPath(*transform, rest);
    if (found == nullptr)
        return nullptr;
    const GameObject* const foundObject = found->GetGameObjectPtr();
    return foundObject != nullptr && foundObject->IsActive() ? found : nullptr;
}

Transform* FindRootInList(const List<GameObject>& list, const char* path, bool rootsOnly)
{
    for (ListNode<GameObject>* node = list.First(); node != nullptr; node = list.Next(node)) {
        if (Transform* const found = MatchRootCandidate(*node->GetOwner(), path, rootsOnly))
            return found;
    }
    return nullptr;
}

} // namespace

Transform* FindRootTransformByPath(const char* path)
{
    if (path == nullptr)
        return nullptr;
    const bool rootsOnly = path[0] == '/';
    if (rootsOnly)
        ++path;
    if (*path == '\0')
        return nullptr;
    const ActiveGameObjectLists& lists = GetActiveGameObjectLists();
    if (Transform* const found = FindRootInList(lists.tagged, path, rootsOnly))
        return found;
    return FindRootInList(lists.untagged, path, rootsOnly);
}

void CollectHierarchy(Transform& transform, std::vector<Object*>& outObjects)
{
    GameObject* const gameObject = transform.GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    outObjects.push_back(gameObject);
    for (int i = 0; i < gameObject->GetComponentCount(); ++i) {
        if (Component* const component = gameObject->GetComponentPtrAtIndex(i))
            outObjects.push_back(component);
    }
    for (int i = 0; i < transform.GetChildrenCount(); ++i) {
        if (Transform* const child = transform.GetChild(i))
            CollectHierarchy(*child, outObjects);
    }
}

} // namespace Velto

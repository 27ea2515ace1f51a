/*
 * Builds managed Collision and ControllerColliderHit objects from native physics records. Fields
 * are looked up by name on each call and skipped without notice when the engine assembly lacks
 * them. Value fields are byte-copied into the object, while reference fields and the contact array
 * are stored through write-barrier setters.
 */
#include "Runtime/Mono/ScriptPhysicsRecords.h"

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptingUtility.h"

#include <cstring>

namespace Velto {

namespace {

// The field of that name, or null (an engine assembly without it).
MonoClassField* Field(MonoClass* klass, const char* name)
{
    return mono_class_get_field_from_name(klass, name);
}

void SetReference(MonoObject* object, MonoClass* klass, const char* name, Object* engineObject)
{
    // The engine object is resolved to its managed twin only when the field exists.
    if (MonoClassField* field = Field(klass, name))
        SetManagedReferenceField(object, field, GetManagedTwin(engineObject));
}

template<class T>
void SetValue(MonoObject* object, MonoClass* klass, const char* name, const T& value)
{
    if (MonoClassField* field = Field(klass, name))
        std::memcpy(GetManagedFieldAddress(object, field), &value, sizeof(T));
}

} // namespace

MonoObject* CreateManagedCollision(const Vector3f& relativeVelocity, Object* rigidbody, Object* collider,
                                   std::span<const ScriptContactPoint> contacts)
{
    const CommonScriptingClasses* classes = CommonClasses();
    if (classes == nullptr || classes->collision == nullptr || classes->contactPoint == nullptr)
        return nullptr;
    MonoClass* collisionClass = classes->collision;
    MonoObject* collision = CreateManagedInstance(collisionClass);
    if (collision == nullptr)
        return nullptr;
    SetValue(collision, collisionClass, "relativeVelocity", relativeVelocity);
    SetReference(collision, collisionClass, "rigidbody", rigidbody);
    SetReference(collision, collisionClass, "collider", collider);

    // Sized to the contact count and filled in span order.
    MonoArray* array = CreateManagedObjectArray(classes->contactPoint, static_cast<int32_t>(contacts.size()));
    for (size_t i = 0; i < contacts.size(); ++i) {
        // The twins are made one by one into this stack record (seen by the
        // collector), then the whole value goes in through the barrier.
        ManagedContactPoint value = {contacts[i].point, contacts[i].normal, nullptr, nullptr};
        value.thisCollider = GetManagedTwin(contacts[i].thisCollider);
        value.otherCollider = GetManagedTwin(contacts[i].otherCollider);
        // Elements are addressed in steps of sizeof(ManagedContactPoint), which must equal the
        // managed ContactPoint's element size.
        void* element = mono_array_addr_with_size(array, sizeof(ManagedContactPoint), i);
        CopyManagedValue(element, &value, classes->contactPoint);
    }
    // When the class has no contacts field, the array is built but not attached.
    if (MonoClassField* field = Field(collisionClass, "contacts"))
        SetManagedReferenceField(collision, field, reinterpret_cast<MonoObject*>(array));
    return collision;
}

MonoObject* CreateManagedControllerColliderHit(const ScriptControllerHit& hit)
{
    const CommonScriptingClasses* classes = CommonClasses();
    if (classes == nullptr || classes->controllerColliderHit == nullptr)
        return nullptr;
    MonoClass* klass = classes->controllerColliderHit;
    MonoObject* managed = CreateManagedInstance(klass);
    if (managed == nullptr)
        return nullptr;
    SetReference(managed, klass, "m_Controller", hit.controller);
    SetReference(managed, klass, "m_Collider", hit.collider);
    SetValue(managed, klass, "m_Point", hit.point);
    SetValue(managed, klass, "m_Normal", hit.normal);
    SetValue(managed, klass, "m_MoveDirection", hit.moveDirection);
    SetValue(managed, klass, "m_MoveLength", hit.moveLength);
    // The 16-bit m_Push field is always written as zero.
    SetValue(managed, klass, "m_Push", static_cast<int16_t>(0));
    return managed;
}

} // namespace Velto

#pragma once
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Misc/RegisterClassTypes.h"

#include <vector>

namespace Velto::Testing {

// Declare functions of the test classes of one test binary.
inline std::vector<int (*)()>& TestClassDeclarations()
{
    static std::vector<int (*)()> declarations;
    return declarations;
}

// Declares a test class (a class with VELTO_DECLARE_OBJECT_CLASS_WITH_ID and an
// ID from 181 up that no engine class uses) at static initialisation, so that
// InitializeObjectModelForTests registers it with the engine classes.
struct TestClassDeclaration {
    explicit TestClassDeclaration(int (*declare)()) { TestClassDeclarations().push_back(declare); }
};

// Runs the start-up of the object model once per process, as the player does:
// every engine class and test class declared, the class registry initialised,
// the messages numbered, the manager slots' classes set, the post-init
// callbacks run (test classes register their message handlers there) and the
// message handler tables built.
inline void InitializeObjectModelForTests()
{
    static const bool initialized = [] {
        InitializeObjectModel([] {
            for (int (*declare)() : TestClassDeclarations())
                declare();
        });
        return true;
    }();
    (void)initialized;
}

// A fixture's first member when later members create engine objects: the
// object model is started before they are constructed.
struct ObjectModelReady {
    ObjectModelReady() { InitializeObjectModelForTests(); }
};

// Owns an engine object for a test: destroyed with DeleteObjectInstance at
// the end of the scope unless released (or destroyed by the test) first.
template<class T>
class ScopedObject {
public:
    explicit ScopedObject(T* object = nullptr) : m_Object(object) {}
    static ScopedObject Create(InstanceID instanceID = 0)
    {
        return ScopedObject(CreateObjectOfClass<T>(instanceID));
    }
    ~ScopedObject() { DeleteObjectInstance(m_Object); }
    ScopedObject(ScopedObject&& other) noexcept : m_Object(other.Release()) {}
    ScopedObject& operator=(ScopedObject&&) = delete;

    T* Get() const { return m_Object; }
    T* operator->() const { return m_Object; }
    T& operator*() const { return *m_Object; }
    T* Release()
    {
        T* const object = m_Object;
        m_Object = nullptr;
        return object;
    }
    // Destroys the object now.
    void Destroy() { DeleteObjectInstance(Release()); }

private:
    T* m_Object;
};

// Creates count objects of a class (registered with runtime IDs) / destroys them.
inline std::vector<Object*> CreateObjects(int count, ClassID classID = ClassIDs::EditorExtension)
{
    std::vector<Object*> objects;
    objects.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        objects.push_back(CreateObjectOfClass(classID));
    return objects;
}
inline void DestroyObjects(std::vector<Object*>& objects)
{
    for (Object* object : objects)
        DeleteObjectInstance(object);
    objects.clear();
}

} // namespace Velto::Testing

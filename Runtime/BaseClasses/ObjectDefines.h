#pragma once
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/ObjectTypes.h"

// Declaring an engine class
// -------------------------
// In the class body, one line names the class and its base; the class ID comes
// from ClassIDs.h (ClassIDs::Name). A class with serialized fields adds one
// more line and writes its field list once, as a member template:
//
//     // Runtime/Example/Thing.h
//     class Thing : public NamedObject {
//         VELTO_DECLARE_OBJECT_CLASS(Thing, NamedObject)
//         VELTO_DECLARE_TRANSFER()
//     public:
//         Thing(AllocatorLabel label, ObjectCreationMode mode);
//     private:
//         float m_Speed = 1.0f;
//         PPtr<Material> m_Material;
//     };
//
//     // Runtime/Example/Thing.cpp
//     #include "Runtime/Serialize/TransferFunctions.h"
//     VELTO_IMPLEMENT_OBJECT_CLASS(Thing, ClassKind::Concrete)
//     VELTO_IMPLEMENT_TRANSFER(Thing)
//
//     template<class TransferFunction>
//     void Thing::Transfer(TransferFunction& transfer)
//     {
//         Super::Transfer(transfer);             // the base's fields first
//         transfer.Transfer(m_Speed, "m_Speed");
//         transfer.Transfer(m_Material, "m_Material");
//     }
//
// That field list gives the class its type tree, stream write, stream read and
// reference remap. The constructor takes (label, mode); objects are created
// with CreateObjectOfClass and destroyed with DeleteObjectInstance. A field
// that holds a PPtr<T> needs T's header in the .cpp.
//
// A class that handles engine messages registers its handlers in its
// post-init callback:
//
//     VELTO_IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(Thing, ClassKind::Concrete, &Thing::InitializeClass, nullptr)
//     void Thing::InitializeClass() { RegisterMessageHandler<&Thing::OnLevelWasLoaded>(kOnLevelWasLoaded); }
//
// Every engine class of the player is declared by RegisterClassTypes, through
// the class registration function of the layer whose files hold the class.
//
// VELTO_DECLARE_OBJECT_CLASS leaves the class body in public access.

namespace Velto {

enum class ClassKind : bool {
    Concrete = false,
    Abstract = true,   // registered, but the factory produces nothing
};

} // namespace Velto

#define VELTO_DECLARE_OBJECT_CLASS(Name, BaseName) VELTO_DECLARE_OBJECT_CLASS_WITH_ID(Name, BaseName, ::Velto::ClassIDs::Name)

// For classes whose ID is not an engine class ID (test classes).
#define VELTO_DECLARE_OBJECT_CLASS_WITH_ID(Name, BaseName, ID)                                       \
public:                                                                                              \
    using Super = BaseName;                                                                          \
    static constexpr ::Velto::ClassID kClassID = (ID);                                               \
    static const char* GetClassStringStatic() { return #Name; }                                      \
    ::Velto::ClassID GetClassID() const override { return kClassID; }                                \
    /* Hands the class's callbacks to the class registry; returns the class ID. */                   \
    static int DeclareClass();                                                                       \
    /* Registers the base class when it is not registered yet, then this class. */                   \
    static void RegisterClass();                                                                     \
    static ::Velto::Object* Produce(::Velto::AllocatorLabel label, ::Velto::ObjectCreationMode mode);

// The four transfer entry points, all generated from the class's Transfer template.
#define VELTO_DECLARE_TRANSFER()                                                                     \
public:                                                                                              \
    template<class TransferFunction>                                                                 \
    void Transfer(TransferFunction& transfer);                                                       \
    void TransferTypeTree(::Velto::TypeTreeBuilder& transfer) override;                              \
    void TransferWrite(::Velto::StreamWriteTransfer& transfer) override;                             \
    void TransferRead(::Velto::StreamReadTransfer& transfer) override;                               \
    void TransferRemapPPtrs(::Velto::ReferenceRemapTransfer& transfer) override;

// Class-registry glue for a class declared with VELTO_DECLARE_OBJECT_CLASS.
// PostInit and Cleanup are plain functions (or nullptr) run after the graphics
// device exists and at shutdown (message handlers are registered in PostInit).
#define VELTO_IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(Name, Kind, PostInit, Cleanup)                     \
    int Name::DeclareClass()                                                                         \
    {                                                                                                \
        ::Velto::RegisterClassCallbacks(kClassID, &Name::RegisterClass, PostInit, Cleanup);          \
        return kClassID;                                                                             \
    }                                                                                                \
    void Name::RegisterClass() { ::Velto::RegisterClassAndBase<Name>(Kind); }                        \
    ::Velto::Object* Name::Produce(::Velto::AllocatorLabel label, ::Velto::ObjectCreationMode mode)  \
    {                                                                                                \
        return ::Velto::ProduceObject<Name, Kind>(label, mode);                                      \
    }

#define VELTO_IMPLEMENT_OBJECT_CLASS(Name, Kind) VELTO_IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(Name, Kind, nullptr, nullptr)

// The transfer entry points of a class declared with VELTO_DECLARE_TRANSFER,
// and the instantiations of its field list that derived classes call through
// Super::Transfer. Needs Runtime/Serialize/TransferFunctions.h.
#define VELTO_IMPLEMENT_TRANSFER(Name)                                                               \
    void Name::TransferTypeTree(::Velto::TypeTreeBuilder& transfer)                                  \
    {                                                                                                \
        transfer.BeginNode("Base", Name::GetClassStringStatic(), this, ::Velto::kNoTransferFlags);   \
        Transfer(transfer);                                                                          \
        transfer.EndNode();                                                                          \
    }                                                                                                \
    void Name::TransferWrite(::Velto::StreamWriteTransfer& transfer) { Transfer(transfer); }         \
    void Name::TransferRead(::Velto::StreamReadTransfer& transfer) { Transfer(transfer); }           \
    void Name::TransferRemapPPtrs(::Velto::ReferenceRemapTransfer& transfer) { Transfer(transfer); } \
    template void Name::Transfer<::Velto::TypeTreeBuilder>(::Velto::TypeTreeBuilder&);              \
    template void Name::Transfer<::Velto::StreamWriteTransfer>(::Velto::StreamWriteTransfer&);      \
    template void Name::Transfer<::Velto::StreamReadTransfer>(::Velto::StreamReadTransfer&);        \
    template void Name::Transfer<::Velto::ReferenceRemapTransfer>(::Velto::ReferenceRemapTransfer&);

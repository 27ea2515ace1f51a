/*
 * Tests how references inside an object are walked and rewritten. ReferenceRemapTransfer goes over
 * each PPtr field through TransferRemapPPtrs and passes the ID, together with the meta flags in
 * force, to a GenerateIDFunctor, writing the answer back only when it is built with true.
 * RemapFunctorVectorMap answers from an ID table under flag rules that the table-driven test lays
 * out case by case. RemapObjectReferences combines the two, and CollectReferencedObjects follows
 * references to gather every object reachable from a root. RecordingFunctor logs each visit, and
 * SetReferences gives each field its own ID so that visits can be matched to fields.
 */
#include "Runtime/Serialize/ReferenceRemapTransfer.h"

#include "Runtime/Serialize/IDCollectorFunctor.h"
#include "Runtime/Serialize/RemapFunctorVectorMap.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Support/FakePersistentObjectServices.h"
#include "Support/ObjectModelTestSupport.h"
#include "TransferTestClasses.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Velto {
namespace {

using Testing::ScopedObject;
using Testing::TestSerializable;

// Only initialises the object model; each test builds its own objects.
class ReferenceRemapTests : public testing::Test {
protected:
    void SetUp() override { Testing::InitializeObjectModelForTests(); }
};

// Records every reference with the flags in force and answers a fixed ID.
class RecordingFunctor : public GenerateIDFunctor {
public:
    // Records the ID with its flags and returns the same answer for every reference, so a test can
    // see which fields were written back.
    InstanceID GenerateInstanceID(InstanceID instanceID, TransferMetaFlags metaFlags) override
    {
        visits.emplace_back(instanceID, metaFlags);
        return answer;
    }
    std::vector<std::pair<InstanceID, TransferMetaFlags>> visits;
    // 0 unless a test sets it; with write-back off the answer is never stored.
    InstanceID answer = 0;
};

// Gives each reference field a distinct even ID from 10 to 24, in the order the fields are
// visited; 24 is the key of the single map entry.
void SetReferences(TestSerializable& object)
{
    object.m_Target.SetInstanceID(10);
    object.m_Children.resize(2);
    object.m_Children[0].SetInstanceID(12);
    object.m_Children[1].SetInstanceID(14);
    object.m_Owner.SetInstanceID(16);
    object.m_Kept.SetInstanceID(18);
    object.m_Cloned.SetInstanceID(20);
    object.m_Plain.SetInstanceID(22);
    PPtr<Object> key;
    key.SetInstanceID(24);
    object.m_Weights[key] = 1;
}

TEST_F(ReferenceRemapTests, VisitsEveryReferenceWithTheFlagsInForce)
{
    ScopedObject<TestSerializable> object = ScopedObject<TestSerializable>::Create();
    SetReferences(*object.Get());
    RecordingFunctor functor;
    ReferenceRemapTransfer transfer(0, false);
    transfer.SetGenerateIDFunctor(&functor);
    object->TransferRemapPPtrs(transfer);

    using Visit = std::pair<InstanceID, TransferMetaFlags>;
    // One visit for each reference, in field order: the two children share one flag value, the map
    // key comes last with no flags, and these flag values are the ones the test classes give their
    // fields.
    EXPECT_THAT(functor.visits, testing::ElementsAre(Visit{10, 0x80}, Visit{12, 0x40}, Visit{14, 0x40},
                                                     Visit{16, 0x40}, Visit{18, 0x6}, Visit{20, 0x4}, Visit{22, 0},
                                                     Visit{24, 0}));
    EXPECT_EQ(transfer.GetMetaFlags(), 0u);   // the flag stack is balanced
}

// A write-back transfer stores the functor's answer in every reference field except map keys; a
// report-only transfer changes nothing.
TEST_F(ReferenceRemapTests, WriteBackStoresAnswersExceptForMapKeys)
{
    ScopedObject<TestSerializable> object = ScopedObject<TestSerializable>::Create();
    SetReferences(*object.Get());
    RecordingFunctor functor;
    functor.answer = 100;

    // false: the functor is asked for every reference, but its answers are thrown away.
    ReferenceRemapTransfer reportOnly(0, false);
    reportOnly.SetGenerateIDFunctor(&functor);
    object->TransferRemapPPtrs(reportOnly);
    EXPECT_EQ(object->m_Target.GetInstanceID(), 10);
    EXPECT_EQ(object->m_Owner.GetInstanceID(), 16);

    ReferenceRemapTransfer writeBack(0, true);
    writeBack.SetGenerateIDFunctor(&functor);
    object->TransferRemapPPtrs(writeBack);
    EXPECT_EQ(object->m_Target.GetInstanceID(), 100);
    EXPECT_EQ(object->m_Children[1].GetInstanceID(), 100);
    EXPECT_EQ(object->m_Owner.GetInstanceID(), 100);
    // A reference that has been written back does not count as resolved afterwards.
    EXPECT_FALSE(object->m_Owner.IsResolved());
    EXPECT_EQ(object->m_Plain.GetInstanceID(), 100);
    ASSERT_EQ(object->m_Weights.size(), 1u);
    // The key keeps 24 even with write-back, since changing a key would mean re-sorting the map.
    EXPECT_EQ(object->m_Weights.begin()->first.GetInstanceID(), 24);
}

// TransferPPtr ORs its own flags into the ones in force for the call and restores the previous
// flags afterwards: 0x10000 | 0x81 = 0x10081.
TEST_F(ReferenceRemapTests, PPtrEntryPushesItsOwnFlags)
{
    RecordingFunctor functor;
    functor.answer = 8;
    ReferenceRemapTransfer transfer(0, true);
    transfer.SetGenerateIDFunctor(&functor);
    transfer.PushMetaFlags(0x10000);
    InstanceID id = 6;
    transfer.TransferPPtr(id, "m_Father", 0x81);
    EXPECT_EQ(functor.visits.back(), (std::pair<InstanceID, TransferMetaFlags>{6, 0x10081}));
    EXPECT_EQ(id, 8);
    EXPECT_EQ(transfer.GetMetaFlags(), 0x10000u);
    // Pops the flags pushed at the start, so the stack ends where it began.
    transfer.PopMetaFlags();
}

// Which answer RemapFunctorVectorMap gives for one reference.
struct RemapCase {
    // Label printed by SCOPED_TRACE when a case fails.
    const char* name;
    // Flags given to the functor's constructor, as opposed to the per-reference meta flags.
    uint32_t functorFlags;
    TransferMetaFlags metaFlags;
    InstanceID id;
    InstanceID expected;
};

TEST_F(ReferenceRemapTests, VectorMapFollowsItsFlagRules)
{
    Testing::FakePersistentObjectServices persistent;
    persistent.pathNames[70] = "sharedassets0.assets";
    // Pairs of old ID and new ID; negative runtime IDs are mapped the same way as positive stored
    // ones.
    const InstanceIDVectorMap table = {{-20, -40}, {50, 52}, {70, 72}};
    // With functor flag 4, meta flag 0x4 clears a reference even when it is mapped; without it,
    // 0x2 keeps the old ID (50 stays 50). 0x80 clears only unmapped IDs. Functor flag 1 clears
    // unmapped IDs whose file path is missing or empty.
    const RemapCase cases[] = {
        {"mapped", 0, 0, 50, 52},
        {"mapped runtime ID", 0, 0, -20, -40},
        {"unmapped kept", 0, 0, 60, 60},
        {"unmapped cleared by 0x80", 0, 0x80, 60, 0},
        {"mapped despite 0x80", 0, 0x80, 50, 52},
        {"kept by 0x2 though mapped", 0, 0x2, 50, 50},
        {"0x4 without functor flag 4", 0, 0x4, 50, 52},
        {"0x4 with functor flag 4", 4, 0x4, 50, 0},
        {"0x2 and 0x4 with functor flag 4", 4, 0x6, 50, 0},
        {"0x2 and 0x4 without functor flag 4", 2, 0x6, 50, 50},
        {"cloning flags", 6, 0x80, 60, 0},
        {"flag 1: unmapped in no file", 1, 0, 60, 0},
        {"flag 1: unmapped, file path empty", 1, 0, 90, 0},
        {"flag 1: mapped", 1, 0, 70, 72},
        {"no reference", 0, 0, 0, 0},
    };
    // Set after the table of cases but before the loop, so the "file path empty" case sees an
    // empty path for 90.
    persistent.pathNames[90] = "";
    for (const RemapCase& c : cases) {
        SCOPED_TRACE(c.name);
        RemapFunctorVectorMap functor(table, c.functorFlags);
        EXPECT_EQ(functor.GenerateInstanceID(c.id, c.metaFlags), c.expected);
    }
    // Once 90 has a real path, functor flag 1 keeps the unmapped ID instead of clearing it.
    persistent.pathNames[90] = "level1";
    RemapFunctorVectorMap fileFunctor(table, 1);
    EXPECT_EQ(fileFunctor.GenerateInstanceID(90, 0), 90);

    // With an empty table every ID is unmapped: it is kept, unless 0x80 is in force, in which case
    // it becomes 0.
    const InstanceIDVectorMap empty;
    RemapFunctorVectorMap emptyFunctor(empty, 0);
    EXPECT_EQ(emptyFunctor.GenerateInstanceID(50, 0), 50);
    EXPECT_EQ(emptyFunctor.GenerateInstanceID(50, 0x80), 0);
}

// RemapObjectReferences with functor flags 6 applies the table rules to every field: mapped IDs
// change, 0x80 fields that are not in the table and 0x4 fields are cleared, other unmapped IDs
// stay, and map keys are never written.
TEST_F(ReferenceRemapTests, RemapsAnObjectLikeACloneIsRemapped)
{
    ScopedObject<TestSerializable> object = ScopedObject<TestSerializable>::Create();
    SetReferences(*object.Get());
    const InstanceIDVectorMap table = {{12, 112}, {16, 116}, {18, 118}, {24, 124}};
    RemapObjectReferences(*object.Get(), table, 6);
    EXPECT_EQ(object->m_Target.GetInstanceID(), 0);         // unmapped, 0x80
    EXPECT_EQ(object->m_Children[0].GetInstanceID(), 112);
    EXPECT_EQ(object->m_Children[1].GetInstanceID(), 14);   // unmapped, kept
    EXPECT_EQ(object->m_Owner.GetInstanceID(), 116);
    EXPECT_EQ(object->m_Kept.GetInstanceID(), 0);           // 0x4 with functor flag 4
    // m_Cloned has 0x4 set and functor flag 4 is given, so it is cleared although 20 is not in the
    // table.
    EXPECT_EQ(object->m_Cloned.GetInstanceID(), 0);
    EXPECT_EQ(object->m_Plain.GetInstanceID(), 22);
    EXPECT_EQ(object->m_Weights.begin()->first.GetInstanceID(), 24);   // keys are not stored
}

// The collector follows child and owner references, including back-references that form a cycle,
// but skips references carrying only 0x80, dangling IDs and 0; the root itself is always
// collected.
TEST_F(ReferenceRemapTests, CollectsWhatFollowedReferencesReach)
{
    ScopedObject<TestSerializable> root = ScopedObject<TestSerializable>::Create();
    ScopedObject<TestSerializable> child = ScopedObject<TestSerializable>::Create();
    ScopedObject<TestSerializable> grandchild = ScopedObject<TestSerializable>::Create();
    ScopedObject<TestSerializable> targetOnly = ScopedObject<TestSerializable>::Create();
    ScopedObject<TestSerializable> destroyed = ScopedObject<TestSerializable>::Create();
    const InstanceID destroyedID = destroyed->GetInstanceID();
    // Destroying the object after taking its ID leaves an ID that no longer resolves.
    destroyed.Destroy();

    root->m_Children.resize(3);
    root->m_Children[0] = child.Get();
    root->m_Children[1].SetInstanceID(destroyedID);   // does not resolve
    root->m_Children[2].SetInstanceID(0);
    root->m_Target = targetOnly.Get();                // 0x80 only: not followed
    child->m_Owner.SetObject(root.Get());             // back to the root: a cycle
    child->m_Children.resize(1);
    child->m_Children[0] = grandchild.Get();
    // Set by ID, not by pointer, and pointing back at an object already collected, so it adds
    // nothing.
    grandchild->m_Owner.SetInstanceID(child->GetInstanceID());

    std::set<InstanceID> collected;
    CollectReferencedObjects(*root.Get(), collected);
    EXPECT_EQ(collected, (std::set<InstanceID>{root->GetInstanceID(), child->GetInstanceID(),
                                               grandchild->GetInstanceID()}));

    std::set<InstanceID> alone;
    CollectReferencedObjects(*targetOnly.Get(), alone);
    // Nothing is reachable from targetOnly, so the result holds only the root.
    EXPECT_EQ(alone, std::set<InstanceID>{targetOnly->GetInstanceID()});
}

// A referenced ID that is not live is loaded through the persistent services, once, and then
// collected.
TEST_F(ReferenceRemapTests, CollectorLoadsReferencedFileObjects)
{
    Testing::FakePersistentObjectServices persistent;
    ScopedObject<TestSerializable> root = ScopedObject<TestSerializable>::Create();
    ScopedObject<TestSerializable> onDisk = ScopedObject<TestSerializable>::Create(0);
    // The fake services hand out onDisk when ID 2002 is loaded.
    persistent.loadable[2002] = onDisk.Get();
    root->m_Children.resize(1);
    root->m_Children[0].SetInstanceID(2002);

    std::set<InstanceID> collected;
    CollectReferencedObjects(*root.Get(), collected);
    EXPECT_EQ(collected, (std::set<InstanceID>{root->GetInstanceID(), 2002}));
    // Exactly one load, for the single reference to 2002.
    EXPECT_EQ(persistent.loadCount, 1);
}

} // namespace
} // namespace Velto

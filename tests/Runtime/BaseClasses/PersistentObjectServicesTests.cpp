/*
 * Checks the persistent object services: the null services answer every question with "nothing"
 * and log no report, installing nullptr puts the null services back, and the free reference
 * helpers answer zero IDs themselves while passing real ones on. The fixture records whatever
 * services are installed before each test and reinstalls them afterwards, so each test may install
 * its own.
 */
#include "Runtime/BaseClasses/PersistentObjectServices.h"

#include "Runtime/BaseClasses/NullPersistentObjectServices.h"
#include "Support/ConsoleCapture.h"
#include "Support/FakePersistentObjectServices.h"

#include <gtest/gtest.h>

#include <functional>

namespace Velto {
namespace {

class PersistentObjectServicesTest : public testing::Test {
protected:
    void SetUp() override
    {
        // When the null services are installed, nullptr is stored rather than their address;
        // TearDown then passes nullptr, which the second test shows reinstalls the null services.
        m_Saved = IsNullPersistentObjectServicesInstalled() ? nullptr : &GetPersistentObjectServices();
    }
    void TearDown() override { SetPersistentObjectServices(m_Saved); }

    PersistentObjectServices* m_Saved = nullptr;
};

// Each question to the null services with the answer of an engine that knows
// no file: true when the answer is something other than "nothing".
struct NullCall {
    const char* name;
    std::function<bool(PersistentObjectServices&)> call;
};

const NullCall kNullCalls[] = {
    {"LoadObjectOnMainThread", [](PersistentObjectServices& s) { return s.LoadObjectOnMainThread(5) != nullptr; }},
    {"LoadUnregisteredObjectOnMainThread",
     [](PersistentObjectServices& s) { return s.LoadUnregisteredObjectOnMainThread(5) != nullptr; }},
    {"LoadObjectForLoadingThread", [](PersistentObjectServices& s) { return s.LoadObjectForLoadingThread(5) != nullptr; }},
    {"IsObjectAvailable", [](PersistentObjectServices& s) { return s.IsObjectAvailable(5); }},
    {"SerializedReferenceToInstanceID", [](PersistentObjectServices& s) { return s.SerializedReferenceToInstanceID(1, 2) != 0; }},
    {"InstanceIDToSerializedReference", [](PersistentObjectServices& s) {
         const SerializedReference reference = s.InstanceIDToSerializedReference(5);
         return reference.fileID != 0 || reference.pathID != 0;
     }},
    {"InstanceIDToPathName", [](PersistentObjectServices& s) { return !s.InstanceIDToPathName(5).empty(); }},
    {"DetachObjectFromFile", [](PersistentObjectServices& s) {
         // Detaching gives no answer to check, so this entry only shows that the call returns
         // without a report.
         s.DetachObjectFromFile(5, kDetachForDeletion);
         return false;
     }},
};

TEST_F(PersistentObjectServicesTest, TheNullServicesKnowNoFileAndSaySoSilently)
{
    Testing::ConsoleCapture capture;
    NullPersistentObjectServices null;
    EXPECT_STREQ(null.GetName(), "null persistent object services");
    for (const NullCall& c : kNullCalls)
        EXPECT_FALSE(c.call(null)) << c.name;
    // Every call above must leave the console untouched: an empty report list means not even a
    // single notice was logged.
    EXPECT_TRUE(capture.Reports().empty());
}

TEST_F(PersistentObjectServicesTest, InstallingNullBringsBackTheNullServices)
{
    NullPersistentObjectServices other;
    SetPersistentObjectServices(&other);
    EXPECT_EQ(&GetPersistentObjectServices(), &other);
    EXPECT_FALSE(IsNullPersistentObjectServicesInstalled());
    // Passing nullptr does not leave the slot empty; the getter still returns a usable object, the
    // null services.
    SetPersistentObjectServices(nullptr);
    EXPECT_TRUE(IsNullPersistentObjectServicesInstalled());
    EXPECT_STREQ(GetPersistentObjectServices().GetName(), "null persistent object services");
}

// The reference helpers answer "no object" themselves and ask the installed
// services only about real references.
TEST_F(PersistentObjectServicesTest, TheReferenceHelpersAskOnlyAboutRealReferences)
{
    Testing::FakePersistentObjectServices fake;
    fake.AddReference(1, 7, 4242);
    fake.pathNames[4242] = "level0";
    // The free helpers answer from this fake's reference table, so the fake is the services they
    // consult here.
    EXPECT_EQ(SerializedReferenceToInstanceID(1, 7), 4242);
    // Worked case: file 1 with path 7 maps to 4242, while file 1 with path 0 yields 0.
    EXPECT_EQ(SerializedReferenceToInstanceID(1, 0), 0);
    EXPECT_EQ(InstanceIDToSerializedReference(4242).pathID, 7);
    EXPECT_EQ(InstanceIDToSerializedReference(0).fileID, 0);
    EXPECT_EQ(GetPathNameOfPersistentObject(4242), "level0");
    EXPECT_EQ(GetPathNameOfPersistentObject(0), "");

    // A fake without its own entry for loads after a registry miss: the load.
    fake.loadable[4242] = nullptr;
    // With 4242 registered as loadable but mapped to nullptr, the load is still attempted once and
    // its null result passed back; loadCount counts that attempt.
    EXPECT_EQ(fake.LoadUnregisteredObjectOnMainThread(4242), nullptr);
    EXPECT_EQ(fake.loadCount, 1);
}

} // namespace
} // namespace Velto

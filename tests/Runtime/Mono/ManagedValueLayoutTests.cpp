/*
 * Checks that the engine's managed value types have the same byte layout as the native records, so
 * native code can read and fill them in place. One test fails on any layout report from load time.
 * Others pin the size and field offsets of RaycastHit, ContactPoint and Keyframe. The last test
 * shows that VerifyManagedValueLayout logs one error for the size and one for each field that is
 * out of place.
 */
#include "MonoTestHelpers.h"

#include "Runtime/Mono/ManagedValueLayouts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Velto {
namespace {

using namespace Velto::Testing;

TEST(ManagedValueLayoutTests, EngineValueTypesMatchTheNativeRecords)
{
    const auto& reports = MonoTestEnvironment::Get().LoadReports();
    // Any layout mismatch found while the engine image loaded would appear among these reports.
    for (const ConsoleCapture::Report& report : reports)
        EXPECT_EQ(report.message.find("native code cannot read it in place"), std::string::npos) << report.message;
    ConsoleCapture capture;
    // Verifying again now must succeed and log nothing new.
    EXPECT_TRUE(VerifyManagedValueLayouts(MonoTestEnvironment::Get().Manager().GetEngineImage()));
    EXPECT_TRUE(capture.Reports().empty());
}

TEST(ManagedValueLayoutTests, RaycastHitHoldsItsColliderAtByte40)
{
    MonoClass* hit = MonoTestEnvironment::Get().Manager().GetCommonClasses().raycastHit;
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(mono_class_value_size(hit, nullptr), 48);
    MonoClassField* collider = mono_class_get_field_from_name(hit, "m_Collider");
    ASSERT_NE(collider, nullptr);
    // Field offsets include the managed object header, so the header size is subtracted to get the
    // offset within the value.
    EXPECT_EQ(mono_field_get_offset(collider) - sizeof(MonoObject), 40u);
}

// Collision records fill contact arrays in place: two vectors, then the two
// colliders at 24 and 32, 40 bytes in all.
TEST(ManagedValueLayoutTests, ContactPointIsFortyBytesWithItsCollidersLast)
{
    MonoClass* contact = MonoTestEnvironment::Get().Manager().GetCommonClasses().contactPoint;
    ASSERT_NE(contact, nullptr);
    EXPECT_EQ(mono_class_value_size(contact, nullptr), 40);
    const std::pair<const char*, size_t> fields[] = {{"point", 0}, {"normal", 12}, {"thisCollider", 24},
                                                     {"otherCollider", 32}};
    for (const auto& [name, offset] : fields) {
        SCOPED_TRACE(name);
        MonoClassField* field = mono_class_get_field_from_name(contact, name);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(mono_field_get_offset(field) - sizeof(MonoObject), offset);
    }
}

// Curve key arrays are copied between the two sides byte for byte.
TEST(ManagedValueLayoutTests, KeyframeIsTheNativeKey)
{
    MonoClass* keyframe = MonoTestEnvironment::Get().Manager().GetCommonClasses().keyframe;
    ASSERT_NE(keyframe, nullptr);
    EXPECT_EQ(mono_class_value_size(keyframe, nullptr), 16);
    const char* const fields[] = {"m_Time", "m_Value", "m_InTangent", "m_OutTangent"};
    for (uint32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(fields[i]);
        MonoClassField* field = mono_class_get_field_from_name(keyframe, fields[i]);
        ASSERT_NE(field, nullptr);
        // The four float fields sit back to back at bytes 0, 4, 8 and 12.
        EXPECT_EQ(mono_field_get_offset(field) - sizeof(MonoObject), 4 * i);
    }
}

// MismatchedVector of the test scripts: x, then a double where y should be.
TEST(ManagedValueLayoutTests, AMismatchIsReportedPerField)
{
    // This is the native layout the class is checked against: three 4-byte floats, 12 bytes in
    // all. Field x matches; y does not; z moves with it. The size is reported too, giving three
    // errors logged as errors.
    const ManagedFieldOffset fields[] = {{"x", 0}, {"y", 4}, {"z", 8}};
    ConsoleCapture capture;
    EXPECT_FALSE(VerifyManagedValueLayout(ScriptClass("MismatchedVector"), 12, fields));
    std::vector<std::string> messages;
    for (const ConsoleCapture::Report& report : capture.Reports()) {
        EXPECT_EQ(report.type, kLogTypeError);
        messages.push_back(report.message);
    }
    EXPECT_THAT(messages, testing::ElementsAre(
                              "MismatchedVector is not a value of 12 bytes: native code cannot read it in place",
                              "MismatchedVector.y is not at byte 4: native code cannot read it in place",
                              "MismatchedVector.z is not at byte 8: native code cannot read it in place"));
}

} // namespace
} // namespace Velto

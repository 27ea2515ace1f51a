/*
 * Checks three things: the reverb preset table's rows, how a zone picks its properties from a
 * preset row or from the user values, and how the audio manager makes, moves and releases a zone's
 * kit reverb. The manager fixture installs a kit factory that builds a FailingReverbKit, puts a
 * scoped AudioManager in the audio slot and activates it. Its destructor clears the failure
 * switch, the slot and the factory. Records are compared byte for byte through SameRecord, so a
 * field no test names still has to match.
 */
#include "Runtime/Audio/AudioReverbZone.h"

#include "Runtime/Audio/AudioKitFactory.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/Kit/NullSink.h"
#include "Runtime/Audio/Kit/SoftwareSystem.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Support/ConsoleCapture.h"
#include "Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace Velto {
namespace {

using namespace AudioKit;

// memcmp compares every byte of both records, padding included. Equality therefore means the whole
// record matches, not just the fields a test reads.
bool SameRecord(const ReverbProperties& a, const ReverbProperties& b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

TEST(AudioReverbPresetTests, TellingRowsHaveTheirValues)
{
    const auto& table = GetAudioReverbPresetTable();
    // Row 0 is the off row, the reference that the generic row and the user row are measured
    // against.
    const ReverbProperties& off = table[0];
    EXPECT_EQ(off.environment, -1);
    EXPECT_EQ(off.environmentSize, 7.5f);
    EXPECT_EQ(off.room, -10000);
    EXPECT_EQ(off.roomHF, -10000);
    EXPECT_EQ(off.reflections, -2602);
    EXPECT_EQ(off.reverb, 200);
    EXPECT_EQ(off.airAbsorptionHF, -5.0f);
    EXPECT_EQ(off.hfReference, 5000.0f);
    EXPECT_EQ(off.flags, 0x33fu);

    // The generic row differs from the off row only where it must.
    ReverbProperties generic = table[1];
    EXPECT_EQ(generic.environment, 0);
    EXPECT_EQ(generic.room, -1000);
    EXPECT_EQ(generic.roomHF, -100);
    EXPECT_EQ(generic.decayTime, 1.49f);
    EXPECT_EQ(generic.decayHFRatio, 0.83f);
    EXPECT_EQ(generic.diffusion, 100.0f);
    EXPECT_EQ(generic.density, 100.0f);
    EXPECT_EQ(generic.flags, 0x3fu);
    // Copying the off row's values over the generic row's differing fields and then comparing
    // whole records proves that no other field differs.
    generic.environment = -1;
    generic.room = -10000;
    generic.roomHF = -10000;
    generic.decayTime = 1.0f;
    generic.decayHFRatio = 1.0f;
    generic.diffusion = 0.0f;
    generic.density = 0.0f;
    generic.flags = 0x33f;
    EXPECT_TRUE(SameRecord(generic, off));

    // The row at kReverbUserPreset repeats the off row. The loop checks that each preset row in
    // between carries environment one below its index, for example row 1 carries 0 and row 26
    // carries 25.
    EXPECT_TRUE(SameRecord(table[kReverbUserPreset], off));
    for (int i = 1; i < kReverbUserPreset; ++i)
        EXPECT_EQ(table[i].environment, i - 1) << "row " << i;
}

// One preset number handed to SetPreset and the table row whose record must come back.
struct PresetCase {
    const char* name;
    int32_t preset;
    int expectedRow;   // -1: the user values
};
// 26 is the last preset row. 27 and anything above give the user values, while negative numbers
// fall back to row 0. The minimum int32 is written as -2147483647 - 1 because 2147483648 does not
// fit an int literal.
constexpr PresetCase kPresetCases[] = {
    {"off", 0, 0}, {"generic", 1, 1}, {"last preset", 26, 26}, {"user", 27, -1},
    {"far past the table", 1000, -1}, {"negative", -1, 0}, {"most negative", -2147483647 - 1, 0},
};

TEST(AudioReverbZoneTests, PropertiesComeFromThePresetOrTheUserValues)
{
    AudioReverbUserValues user;
    user.room = -123;
    user.decayTime = 4.5f;
    user.density = 42.0f;
    for (const PresetCase& c : kPresetCases) {
        SCOPED_TRACE(c.name);
        AudioReverbZone zone;
        zone.SetPreset(c.preset);
        // User values are set after the preset on every case, so a preset row must win over them
        // whenever the preset is in range.
        zone.SetUserValues(user);
        const ReverbProperties properties = zone.GetReverbProperties();
        if (c.expectedRow >= 0) {
            EXPECT_TRUE(SameRecord(properties, GetAudioReverbPresetTable()[c.expectedRow]));
            continue;
        }
        // The user path copies the set fields over a template row. Fields never set, such as
        // environment and flags, keep that row's values, here the same as the off row's.
        EXPECT_EQ(properties.room, -123);
        EXPECT_EQ(properties.decayTime, 4.5f);
        EXPECT_EQ(properties.density, 42.0f);
        EXPECT_EQ(properties.environment, -1);   // from the template row
        EXPECT_EQ(properties.flags, 0x33fu);
    }
}

// A software kit over a null sink whose reverb creation fails with kErrMemory while the static
// switch is on.
class FailingReverbKit : public SoftwareSystem {
public:
    FailingReverbKit() : SoftwareSystem(std::make_unique<NullSink>(false)) {}
    Result createReverb(Reverb** reverb) override { return failReverbs ? kErrMemory : SoftwareSystem::createReverb(reverb); }
    // The switch is static, so it reaches every instance the factory makes. The fixture destructor
    // turns it off so later tests are unaffected.
    static inline bool failReverbs = false;
};

class AudioReverbZoneManagerTests : public testing::Test {
protected:
    AudioReverbZoneManagerTests()
    {
        // Installed before the manager is activated, so any system the manager builds from then on
        // is a FailingReverbKit.
        SetAudioKitFactory([](std::unique_ptr<System>& out) {
            out = std::make_unique<FailingReverbKit>();
            return kOK;
        });
        SetManagerByIndex(kAudioManagerSlot, m_Manager.Get());
        m_Manager->ActivateAfterLoad(0);
    }
    ~AudioReverbZoneManagerTests() override
    {
        FailingReverbKit::failReverbs = false;
        SetManagerByIndex(kAudioManagerSlot, nullptr);
        SetAudioKitFactory({});
    }

    // Members initialise in declaration order. The object model is readied and the console
    // captured before the manager object is created.
    Testing::ObjectModelReady m_Ready;
    Testing::ConsoleCapture m_Console;
    Testing::ScopedObject<AudioManager> m_Manager = Testing::ScopedObject<AudioManager>::Create();
};

TEST_F(AudioReverbZoneManagerTests, RestartInitialisesListedZonesAndStopCleansThemUp)
{
    AudioReverbZone zone;
    zone.SetPosition({1, 2, 3});
    zone.SetMinDistance(4.0f);
    zone.SetMaxDistance(9.0f);
    zone.SetPreset(5);
    m_Manager->AddReverbZone(zone);
    // The zone was added before the restart, so the restart gives it a reverb that is active and
    // carries the zone's position, distances and preset row 5.
    m_Manager->RestartAudioSystem();
    ASSERT_NE(zone.GetReverb(), nullptr);
    bool active = false;
    zone.GetReverb()->getActive(&active);
    EXPECT_TRUE(active);
    Vector3f position = Vector3f::zero;
    float minDistance = 0.0f;
    float maxDistance = 0.0f;
    zone.GetReverb()->get3DAttributes(&position, &minDistance, &maxDistance);
    EXPECT_EQ(position.y, 2.0f);
    EXPECT_EQ(minDistance, 4.0f);
    EXPECT_EQ(maxDistance, 9.0f);
    ReverbProperties properties {};
    zone.GetReverb()->getProperties(&properties);
    EXPECT_TRUE(SameRecord(properties, GetAudioReverbPresetTable()[5]));

    // The frame update follows a moved zone.
    zone.SetPosition({7, 0, 0});
    // The frame update copies the zone's new position into the existing reverb. Both distance
    // pointers are null because only the position is read back.
    m_Manager->Update();
    zone.GetReverb()->get3DAttributes(&position, nullptr, nullptr);
    EXPECT_EQ(position.x, 7.0f);

    // Stopping releases the reverb and clears the zone's pointer. Removing the zone afterwards
    // leaves the manager with no dangling entry.
    m_Manager->StopAudioSystem();
    EXPECT_EQ(zone.GetReverb(), nullptr);
    m_Manager->RemoveReverbZone(zone);
}

TEST_F(AudioReverbZoneManagerTests, AReverbThatCannotBeMadeIsLoggedOncePerInit)
{
    // With creation failing, each Init tries again and logs once. Two Init calls therefore give
    // exactly two reports carrying the memory error text, and no reverb.
    FailingReverbKit::failReverbs = true;
    AudioReverbZone zone;
    zone.Init();
    zone.Init();
    EXPECT_EQ(zone.GetReverb(), nullptr);
    size_t errors = 0;
    for (const Testing::ConsoleCapture::Report& report : m_Console.Reports())
        errors += report.message.find(ErrorString(kErrMemory)) != std::string::npos;
    EXPECT_EQ(errors, 2u);
}

} // namespace
} // namespace Velto

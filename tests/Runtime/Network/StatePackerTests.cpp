/*
 * Tests a bit-level serializer that writes or reads bools, integers, thresholded floats, vectors,
 * quaternions, view IDs and raw bytes through a BitStream, either plainly or as a delta against a
 * byte buffer holding the previous state. In delta mode a float, integer or view ID costs one
 * change bit, plus its full bits only when it differs from the previous state by at least its
 * threshold. The packer also fills a new state buffer, which becomes the next reference. Writer
 * and reader must visit the same values in the same order with the same previous buffer. IsOk
 * reports a failed read or an unwritable value.
 */
#include "Runtime/Network/StatePacker.h"

#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Vector3.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace Velto {
namespace {

// The default threshold for PackFloat and State's position. A difference equal to it already
// counts as a change, as the 1e-5 case below shows.
constexpr float kPositionThreshold = 1e-5f;

// Every type once, as a serializer visits them.
struct State {
    bool flag = false;
    uint8_t small = 0;
    int32_t count = 0;
    float weight = 0.0f;
    Vector3f position {};
    Quaternionf rotation {};
    NetworkViewID view;

    // One method serves both writing and reading, so both sides visit the fields in the same fixed
    // order and stay aligned bit for bit.
    void Serialize(StatePacker& packer)
    {
        packer.Serialize(flag);
        packer.Serialize(small);
        packer.Serialize(count);
        packer.Serialize(weight, 0.01f);
        packer.Serialize(position, kPositionThreshold);
        packer.Serialize(rotation, 1e-4f);
        packer.Serialize(view);
    }
    // The defaulted equality compares every field, so one check covers the whole round trip.
    bool operator==(const State&) const = default;
};

// -70000 needs more than 16 bits and 200 sets the top bit of the uint8, so a shortened encoding of
// either would show. The rotation has unit length, since 0.6² + 0.8² = 1.
const State kSample {true, 200, -70000, 0.5f, {1.0f, -2.0f, 3.5f}, {0.0f, 0.0f, 0.6f, 0.8f}, {2, 900, 1}};

// Packs after, against before's state; answers the bits used and the new state.
struct DeltaResult {
    uint32_t bits;
    bool changed;
    std::vector<uint8_t> newState;
    BitStream stream;
};

// An empty previous vector passes size 0, and the packer then compares against zero. The bit count
// is read only after the packer's block has closed.
DeltaResult PackFloat(float value, const std::vector<uint8_t>& previous, float threshold = kPositionThreshold)
{
    DeltaResult result;
    {
        StatePacker packer(result.stream, &result.newState, previous.data(),
                           static_cast<uint32_t>(previous.size()), false);
        packer.Serialize(value, threshold);
        result.changed = packer.IsChanged();
    }
    result.bits = result.stream.GetNumberOfBitsUsed();
    return result;
}

TEST(StatePacker, FloatsCompareWithAnEmptyPreviousStateAsZero)
{
    struct FloatCase {
        const char* name;
        float value;
        uint32_t bits;
        bool changed;
    };
    // 0.5e-5 is less than 1e-5 away from zero, so it costs only its change bit. 1e-5 equals the
    // threshold and is sent as 1 + 32 bits. newState holds 4 bytes in every case, whether the
    // value was sent or not.
    const FloatCase cases[] = {
        {"0.0 costs one bit", 0.0f, 1, false},
        {"1.0 costs 33 bits", 1.0f, 33, true},
        {"below the threshold", 0.5e-5f, 1, false},
        {"at the threshold", 1e-5f, 33, true},
    };
    for (const FloatCase& c : cases) {
        SCOPED_TRACE(c.name);
        const DeltaResult result = PackFloat(c.value, {});
        EXPECT_EQ(result.bits, c.bits);
        EXPECT_EQ(result.changed, c.changed);
        EXPECT_EQ(result.newState.size(), 4u);
    }
}

TEST(StatePacker, SlowDriftIsSentOnceItPassesTheThreshold)
{
    std::vector<uint8_t> previous;
    float value = 0.0f;
    // The values are 0.4e-5, 0.8e-5 and 1.2e-5. The first two stay under 1e-5 from the reference
    // 0, which newState keeps while nothing is sent. The drift therefore adds up until 1.2e-5
    // crosses the threshold, instead of each step being compared only with the one before it.
    const uint32_t expectedBits[] = {1, 1, 33};
    for (uint32_t step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        value += 0.4e-5f;
        DeltaResult result = PackFloat(value, previous);
        EXPECT_EQ(result.bits, expectedBits[step]);
        previous = result.newState;
    }
    float kept = 0.0f;
    // The state buffer holds the float's raw 4 bytes.
    std::memcpy(&kept, previous.data(), 4);
    EXPECT_EQ(kept, value);   // the value sent becomes the new reference
}

TEST(StatePacker, BoolsAlwaysCostOneBit)
{
    const std::vector<uint8_t> previousTrue = {1};
    struct BoolCase {
        const char* name;
        bool value;
        bool delta;
        bool changed;
    };
    // A bool costs exactly one bit in every mode. Without a previous state, IsChanged is true even
    // for an unchanged-looking value.
    const BoolCase cases[] = {
        {"without delta", false, false, true},
        {"same as before", true, true, false},
        {"differs", false, true, true},
    };
    for (const BoolCase& c : cases) {
        SCOPED_TRACE(c.name);
        BitStream stream;
        std::vector<uint8_t> newState;
        {
            StatePacker packer = c.delta ? StatePacker(stream, &newState, previousTrue.data(), 1, false)
                                         : StatePacker(stream, false);
            bool value = c.value;
            packer.Serialize(value);
            EXPECT_EQ(packer.IsChanged(), c.changed);
        }
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), 1u);
        if (c.delta) {
            EXPECT_THAT(newState, testing::ElementsAre(c.value ? 1 : 0));
        }
    }
}

TEST(StatePacker, RoundTripsEveryTypeWithAndWithoutDelta)
{
    // The previous state differs from kSample in position.y and the view ID, so the delta pass
    // still has changes to send.
    State previousState = kSample;
    previousState.position.y = 7.0f;
    previousState.view.m_ID = 901;
    std::vector<uint8_t> previousBytes;
    {
        BitStream scratch;
        // With a null previous and size 0, the builder writes a full state into previousBytes; its
        // bits in scratch are thrown away.
        StatePacker builder(scratch, &previousBytes, nullptr, 0, false);
        previousState.Serialize(builder);
    }
    for (const bool delta : {false, true}) {
        SCOPED_TRACE(delta ? "delta" : "plain");
        BitStream stream;
        std::vector<uint8_t> writtenState;
        State sent = kSample;
        {
            StatePacker writer = delta ? StatePacker(stream, &writtenState, previousBytes.data(),
                                                     static_cast<uint32_t>(previousBytes.size()), false)
                                       : StatePacker(stream, false);
            sent.Serialize(writer);
            EXPECT_TRUE(writer.IsChanged());
            EXPECT_TRUE(writer.IsOk());
        }
        State received;
        std::vector<uint8_t> readState;
        {
            // The reader must use the writer's previous bytes, or unchanged values would be
            // restored from a different reference.
            StatePacker reader = delta ? StatePacker(stream, &readState, previousBytes.data(),
                                                     static_cast<uint32_t>(previousBytes.size()), true)
                                       : StatePacker(stream, true);
            received.Serialize(reader);
            EXPECT_TRUE(reader.IsOk());
        }
        EXPECT_EQ(received, kSample);
        EXPECT_EQ(readState, writtenState);   // both sides hold the same reference
        // No unread bits means the reader consumed exactly what the writer produced.
        EXPECT_EQ(stream.GetNumberOfUnreadBits(), 0u);
    }
}

TEST(StatePacker, StateBuffersAreLittleEndian)
{
    BitStream stream;
    std::vector<uint8_t> state;
    {
        StatePacker packer(stream, &state, nullptr, 0, false);
        bool flag = true;
        int32_t count = 0x01020304;
        NetworkViewID view {5, 0x0A0B, 1};
        uint8_t bytes[2] = {0xEE, 0xFF};
        packer.Serialize(flag);
        packer.Serialize(count);
        packer.Serialize(view);
        packer.Serialize(bytes, 2);
    }
    // The buffer is 23 bytes: 1 for the bool, 4 for the int32 with the low byte first, 16 for the
    // view and the 2 raw bytes as given.
    EXPECT_THAT(state, testing::ElementsAre(0x01, 0x04, 0x03, 0x02, 0x01, 0x05, 0, 0, 0, 0x0B, 0x0A, 0, 0, 0x01, 0,
                                            0, 0, 0x02, 0, 0, 0, 0xEE, 0xFF));
    // On the wire: flag, change bit + count in network order, change bit + the
    // view's long scene form (ID 2571 needs it), raw bytes.
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 1u + 33u + 1u + 32u + 16u);
}

TEST(StatePacker, UnchangedValuesReadAsThePreviousState)
{
    const State previous = kSample;
    std::vector<uint8_t> previousBytes;
    {
        BitStream scratch;
        StatePacker builder(scratch, &previousBytes, nullptr, 0, false);
        State copy = previous;
        copy.Serialize(builder);
    }
    BitStream stream;
    {
        std::vector<uint8_t> unused;
        // The writer's new state is discarded; only the stream is checked.
        StatePacker writer(stream, &unused, previousBytes.data(), static_cast<uint32_t>(previousBytes.size()), false);
        State same = previous;
        same.Serialize(writer);
        EXPECT_FALSE(writer.IsChanged());
    }
    // One bit per value: bool, uint8, int32, float, 3 + 4 floats, view ID.
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 12u);
    State received;
    std::vector<uint8_t> readState;
    // Each unchanged bit makes the reader restore that value from previousBytes.
    StatePacker reader(stream, &readState, previousBytes.data(), static_cast<uint32_t>(previousBytes.size()), true);
    received.Serialize(reader);
    EXPECT_TRUE(reader.IsOk());
    EXPECT_EQ(received, previous);
}

// Once a read has failed the rest of the message is out of place: later
// values keep theirs too instead of taking misplaced bits.
TEST(StatePacker, TruncatedReadsKeepTheirValues)
{
    BitStream full;
    {
        StatePacker writer(full, false);
        State sent = kSample;
        sent.Serialize(writer);
    }
    // Cut points step by 7 bits so that they land at varied offsets inside values. The copy moves
    // at most 32 bits per chunk, and the last chunk may be shorter.
    for (uint32_t bits = 0; bits < full.GetNumberOfBitsUsed(); bits += 7) {
        SCOPED_TRACE(bits);
        BitStream truncated;
        uint64_t chunk = 0;
        full.ResetReadPointer();
        for (uint32_t done = 0; done < bits; done += 32) {
            const uint32_t count = std::min(32u, bits - done);
            full.ReadBitsMsbFirst(chunk, count);
            truncated.WriteBitsMsbFirst(chunk, count);
        }
        State received;
        // These start values differ from kSample, so an overwrite by misplaced bits would be
        // visible.
        received.count = 42;
        received.view = {1, 2, 1};
        StatePacker reader(truncated, true);
        received.Serialize(reader);
        EXPECT_FALSE(reader.IsOk());
        // Plain mode writes flag, small and count as 1 + 8 + 32 bits with no change bits, so any
        // cut before bit 41 leaves count incomplete.
        if (bits < 1 + 8 + 32) {
            EXPECT_EQ(received.count, 42);
        }
        // The view is the last field and every cut is shorter than the full message, so the view
        // never reads completely.
        EXPECT_EQ(received.view, (NetworkViewID {1, 2, 1}));
    }

    float value = 3.0f;
    BitStream oneBit;
    oneBit.WriteBit(true);   // "changed", but the value is missing
    std::vector<uint8_t> state;
    {
        // This is a delta reader with no previous state, so it expects a change bit and then 32
        // value bits.
        StatePacker reader(oneBit, &state, nullptr, 0, true);
        reader.Serialize(value, kPositionThreshold);
        EXPECT_FALSE(reader.IsOk());
    }
    EXPECT_EQ(value, 3.0f);
    EXPECT_EQ(state.size(), 4u);   // the state keeps its layout
}

TEST(StatePacker, UnwritableViewIDFailsThePack)
{
    BitStream stream;
    StatePacker writer(stream, false);
    // The packer cannot write this view ID, so IsOk turns false.
    NetworkViewID view {0, 1u << 29, NetworkViewID::kTypeAllocated};
    writer.Serialize(view);
    EXPECT_FALSE(writer.IsOk());
}

} // namespace
} // namespace Velto

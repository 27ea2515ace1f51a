/*
 * Tests three things: how a finished download becomes a delayed callback, the download time
 * estimate, and how downloaded bytes feed a web stream. FakeDownload stands in for a real
 * download. Tests set its bytes and done flag directly and learn from a flag when its last
 * reference is released. DownloadWaitTests drives a time manager and a delayed-call manager frame
 * by frame with a manual clock and records callback and cleanup calls in a static log.
 */
#include "Runtime/Misc/WWW.h"

#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Mono/DelayedCallManager.h"
#include "Runtime/Serialize/WebStream.h"
#include "Support/DelayedCallTestSupport.h"
#include "Support/ManualClock.h"
#include "Support/ObjectModelTestSupport.h"
#include "Support/WebStreamTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace Velto {
namespace {

using Testing::ScopedObject;

// A download whose bytes and done flag the test sets; counts its destruction.
class FakeDownload final : public WWW {
public:
    // The destructor is private, so instances live only on the heap and end through Release;
    // destruction sets the flag passed in.
    static FakeDownload* Create(bool* destroyed) { return new FakeDownload(destroyed); }

    bool IsDone() const override { return done; }
    // Counting locks and unlocks lets tests check that every lock is matched.
    void LockBuffer() override { ++locks; }
    void UnlockBuffer() override { --locks; }
    const uint8_t* GetBuffer() const override { return bytes.data(); }
    size_t GetBufferSize() const override { return bytes.size(); }
    const std::string& GetURL() const override { return url; }

    bool done = false;
    int locks = 0;
    std::vector<uint8_t> bytes;
    std::string url = "http://example.com/demo.stream";

private:
    explicit FakeDownload(bool* destroyed) : WWW(false, 0, kNormalPriority), m_Destroyed(destroyed) {}
    ~FakeDownload() override { *m_Destroyed = true; }

    bool* m_Destroyed;
};

class DownloadWaitTests : public testing::Test {
protected:
    void SetUp() override
    {
        s_Log.clear();
        Testing::InstallDelayedCallManagers(*m_Time.Get(), *m_Calls.Get());
        m_Download = FakeDownload::Create(&m_Destroyed);
    }
    void TearDown() override
    {
        // Pending calls are cleared before the test's own reference is released. That reference is
        // released only if the download still exists, because a test may already have let it be
        // destroyed.
        m_Calls->ClearAll();
        if (!m_Destroyed)
            m_Download->Release();
        Testing::RemoveDelayedCallManagers();
    }

    // One frame: the runs after the Update and the LateUpdate phase.
    void Frame()
    {
        // Each frame moves the manual clock 0.02 s ahead before the time manager reads it.
        m_Clock.now += 0.02;
        m_Time->UpdateFrameTime();
        m_Calls->RunDelayedCalls(kRunAfterUpdate);
        m_Calls->RunDelayedCalls(kRunAfterUpdate);
    }
    void Wait(Object* target)
    {
        // The user data is the label "wait", cast because the callbacks take void*; they only read
        // it, so every log line names the wait.
        CallWhenDownloadDone(*m_Download, &Done, target, const_cast<char*>("wait"), &Cleanup);
    }

    static void Done(Object*, void* userData) { s_Log.push_back(std::string("done ") + static_cast<char*>(userData)); }
    static void Cleanup(void* userData) { s_Log.push_back(std::string("cleanup ") + static_cast<char*>(userData)); }
    static std::vector<std::string> TakeLog()
    {
        std::vector<std::string> log;
        log.swap(s_Log);
        return log;
    }
    using Log = std::vector<std::string>;
    static inline Log s_Log;

    Testing::ObjectModelReady m_Ready;
    Testing::ManualClock m_Clock;
    ScopedObject<TimeManager> m_Time = ScopedObject<TimeManager>::Create();
    ScopedObject<DelayedCallManager> m_Calls = ScopedObject<DelayedCallManager>::Create();
    ScopedObject<Object> m_Target{CreateObjectOfClass(ClassIDs::EditorExtension)};
    bool m_Destroyed = false;
    FakeDownload* m_Download = nullptr;
};

TEST_F(DownloadWaitTests, ADoneDownloadCallsBackInTheNextFrameThenCleansUpOnce)
{
    m_Download->done = true;
    Wait(m_Target.Get());
    // Running the delayed calls in the same frame the wait was added gives nothing, even though
    // the download is already done: the callback comes in the next frame.
    m_Calls->RunDelayedCalls(kRunAfterUpdate);
    EXPECT_TRUE(TakeLog().empty());
    Frame();
    EXPECT_EQ(TakeLog(), (Log{"done wait", "cleanup wait"}));
    Frame();
    EXPECT_TRUE(TakeLog().empty());
    // Done and cleanup each ran once, and no call is left queued.
    EXPECT_EQ(m_Calls->GetCallCount(), 0u);
    EXPECT_FALSE(m_Destroyed);   // the wait gave its reference back, the test holds its own
}

TEST_F(DownloadWaitTests, TheWaitPollsEveryFrameUntilTheDownloadIsDone)
{
    Wait(m_Target.Get());
    for (int frame = 0; frame < 3; ++frame)
        Frame();
    EXPECT_TRUE(TakeLog().empty());
    m_Download->done = true;
    Frame();
    EXPECT_EQ(TakeLog(), (Log{"done wait", "cleanup wait"}));
}

TEST_F(DownloadWaitTests, ADestroyedTargetEndsTheWaitWithoutTheCallback)
{
    Wait(m_Target.Get());
    // Releasing the test's reference leaves the download alive, which shows the wait holds a
    // reference of its own.
    m_Download->Release();   // the wait keeps it alive
    EXPECT_FALSE(m_Destroyed);
    m_Target.Destroy();
    Frame();
    EXPECT_EQ(TakeLog(), (Log{"cleanup wait"}));
    // With the target destroyed, the wait runs only its cleanup, which drops the last reference
    // and destroys the download.
    EXPECT_TRUE(m_Destroyed);
}

TEST_F(DownloadWaitTests, AWaitWithoutATargetIsDroppedAtItsFirstRun)
{
    m_Download->done = true;
    Wait(nullptr);
    Frame();
    // A null target is treated like a destroyed one, even when the download is done.
    EXPECT_EQ(TakeLog(), (Log{"cleanup wait"}));
}

TEST(DownloadEstimateTests, TimeLeftFollowsTheRateSoFar)
{
    struct Case {
        const char* name;
        int64_t received;
        int64_t expected;
        double elapsed;
        float timeLeft;
    };
    constexpr Case kCases[] = {
        {"a third after 2 s", 50000, 150000, 2.0, 4.0f},
        {"elapsed below 0.1 s counts as 0.1 s", 1000, 2000, 0.05, 0.1f},
        {"more than expected", 3000, 2000, 1.0, 0.0f},
        {"no expected size", 3000, 0, 1.0, 0.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The expected values are remaining bytes over the rate so far. For example, 50000 of
        // 150000 bytes in 2 s is 25000 bytes/s, so 100000 bytes take 4 s. At 0.05 s the elapsed
        // time counts as 0.1 s, so 1000 bytes at 10000 bytes/s take 0.1 s.
        EXPECT_FLOAT_EQ(EstimateDownloadTimeLeftAt(c.received, c.expected, 10.0, 10.0 + c.elapsed), c.timeLeft);
    }
    // Nothing received yet gives a zero rate, so the time left is infinite.
    EXPECT_TRUE(std::isinf(EstimateDownloadTimeLeftAt(0, 2000, 10.0, 12.0)));
}

// ---- Web streams in downloads ----

std::vector<uint8_t> PackedStream()
{
    WebStreamPackSource source;
    // Two 2000-byte files with different seeds, so their contents differ, packed for two levels
    // with file counts 1 and 2.
    source.files.push_back({"level0", Testing::IncompressibleBytes(2000, 1)});
    source.files.push_back({"level1", Testing::IncompressibleBytes(2000, 2)});
    source.levelFileCounts = {1, 2};
    std::vector<uint8_t> packed;
    std::string error;
    EXPECT_TRUE(PackWebStream(source, packed, error)) << error;
    return packed;
}

TEST(DownloadWebStreamTests, TheStreamStartsOnceTheHeaderIsCompleteAndGetsEveryByteOnce)
{
    bool destroyed = false;
    FakeDownload* const download = FakeDownload::Create(&destroyed);
    const std::vector<uint8_t> packed = PackedStream();
    WebStreamHeader header;
    ASSERT_EQ(ParseWebStreamHeader(packed.data(), packed.data() + packed.size(), header), kWebStreamHeaderComplete);
    // Bytes arrive one at a time, so the test sees the exact byte at which the header becomes
    // complete.
    for (size_t i = 0; i < packed.size(); ++i) {
        download->bytes.push_back(packed[i]);
        FeedDownloadToWebStream(*download, false);
        EXPECT_EQ(download->locks, 0);
        // The stream is decided and created exactly when the received count reaches the header
        // size, and not before.
        EXPECT_EQ(download->IsWebStreamDecided(), i + 1 >= header.headerSize) << i;
        EXPECT_EQ(download->GetWebStream() != nullptr, i + 1 >= header.headerSize) << i;
    }
    download->done = true;
    FeedDownloadToWebStream(*download, true);
    WebStream& stream = *download->GetWebStream();
    ASSERT_TRUE(Testing::WaitForEnd(stream));
    EXPECT_EQ(stream.GetError(), nullptr);
    // The body count equals the packed size minus the header, so no body byte was skipped or fed
    // twice.
    EXPECT_EQ(stream.GetBodyBytesFed(), static_cast<int32_t>(packed.size() - header.headerSize));
    UpdateWebStreams();
    EXPECT_EQ(stream.GetLevelsReady(), 2);
    download->Release();   // releases the stream too
    EXPECT_TRUE(destroyed);
}

TEST(DownloadWebStreamTests, OtherDownloadsNeverGetAStream)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool decided;
    };
    // Text with no NUL never lets the decision be made, even at the end of data. Binary data whose
    // first string ends is decided but gets no stream. The explicit length keeps the embedded NUL
    // bytes that a plain C string would stop at.
    const Case cases[] = {
        {"a page: no NUL ever ends the first string", "<html>not a stream</html>", false},
        {"binary data with another first string", std::string("\x89PNG\r\n\0\0\0\rIHDR", 15), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool destroyed = false;
        FakeDownload* const download = FakeDownload::Create(&destroyed);
        for (const char byte : c.bytes) {
            download->bytes.push_back(static_cast<uint8_t>(byte));
            FeedDownloadToWebStream(*download, false);
        }
        FeedDownloadToWebStream(*download, true);
        EXPECT_EQ(download->IsWebStreamDecided(), c.decided);
        EXPECT_EQ(download->GetWebStream(), nullptr);
        download->Release();
        EXPECT_TRUE(destroyed);
    }
}

} // namespace
} // namespace Velto

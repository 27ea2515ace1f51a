/*
 * Reference-counted downloads, waits that poll a download until it is done and then call back, a
 * time-left estimate, and the hand-off of downloaded bytes to a web stream. A wait keeps the
 * download retained through a record owned by its delayed call. Feeding settles once whether the
 * data begins with a complete web stream header, starts a stream thread when it does, then passes
 * on only bytes added since the previous call.
 */
#include "Runtime/Misc/WWW.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Mono/DelayedCallManager.h"
#include "Runtime/Serialize/WebStream.h"
#include "Runtime/Utilities/PlatformServices.h"

#include <algorithm>
#include <limits>

namespace Velto {

// ---- The download object ----

WWW::WWW(bool cached, int32_t cacheVersion, int threadPriority)
    : m_Cached(cached), m_CacheVersion(cacheVersion), m_ThreadPriority(threadPriority)
{
}

WWW::~WWW()
{
    // Drops the reference FeedDownloadToWebStream took when it started the stream.
    if (m_WebStream != nullptr)
        m_WebStream->Release();
}

void WWW::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means this call removed the last
    // reference; acquire-release ordering makes other holders' writes visible before the delete.
    if (m_ReferenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

// ---- Waiting ----

namespace {

// Owned by the queued delayed call; ReleaseDownloadWait frees it together with the download
// reference and the user data.
struct DownloadWaitRecord {
    WWW* download;
    DownloadDoneCallback callback;
    Object* target;
    void* userData;
    DownloadUserDataCleanup cleanup;
};

// After the Update and LateUpdate phases, never in the frame it last ran in.
constexpr int32_t kDownloadWaitMode = kRunAfterUpdate | kWaitForNextFrame;

InstanceID TargetID(const DownloadWaitRecord& record)
{
    return record.target != nullptr ? record.target->GetInstanceID() : InstanceID(0);
}

// Matches only the call carrying this record, so other waits on the same target stay queued.
bool IsThisWait(void* callUserData, void* record)
{
    return callUserData == record;
}

void ReleaseDownloadWait(void* data)
{
    DownloadWaitRecord* const record = static_cast<DownloadWaitRecord*>(data);
    record->download->Release();
    if (record->cleanup != nullptr)
        record->cleanup(record->userData);
    delete record;
}

// A null download counts as done; once done, the callback runs and the call carrying this record
// is cancelled so it is not polled again.
void PollDownloadWait(Object* target, void* data)
{
    DownloadWaitRecord* const record = static_cast<DownloadWaitRecord*>(data);
    if (record->download != nullptr && !record->download->IsDone())
        return;
    record->callback(target, record->userData);
    GetRequiredDelayedCallManager().CancelDelayedCallsOfObjectAndCallback(TargetID(*record), &PollDownloadWait,
                                                                          &IsThisWait, record);
}

} // namespace

void CallWhenDownloadDone(WWW& download, DownloadDoneCallback callback, Object* target, void* userData,
                          DownloadUserDataCleanup cleanup)
{
    DownloadWaitRecord* const record = new DownloadWaitRecord{&download, callback, target, userData, cleanup};
    // Keeps the download alive while the record points at it; ReleaseDownloadWait gives the
    // reference back.
    download.Retain();
    // A negative repeat rate keeps the poll due in every run.
    GetRequiredDelayedCallManager().QueueDelayedCall(&PollDownloadWait, TargetID(*record), 0.0f, record, -1.0f,
                                                     &ReleaseDownloadWait, kDownloadWaitMode);
}

// ---- Estimates ----

float EstimateDownloadTimeLeftAt(int64_t received, int64_t expected, double startTime, double now)
{
    // Elapsed time is at least 0.1 s. Example: 500 of 2000 bytes after 5 s gives 100 bytes/s and
    // 15 s left; nothing received gives infinity, unless nothing remains, then 0.
    const double elapsed = std::max(now - startTime, 0.1);
    const float rate = static_cast<float>(static_cast<double>(received) / elapsed);
    const float remaining = static_cast<float>(std::max<int64_t>(expected - received, 0));
    if (rate == 0.0f)
        return remaining == 0.0f ? 0.0f : std::numeric_limits<float>::infinity();
    return remaining / rate;
}

float EstimateDownloadTimeLeft(int64_t received, int64_t expected, double startTime)
{
    return EstimateDownloadTimeLeftAt(received, expected, startTime, GetPlatformServices().GetElapsedRealTime());
}

// ---- Web streams ----

void FeedDownloadToWebStream(WWW& download, bool finished)
{
    // The header is parsed on each call until a result other than needing more data settles it;
    // only a complete header starts a stream.
    if (!download.m_WebStreamDecided) {
        download.LockBuffer();
        WebStreamHeader header;
        const uint8_t* const buffer = download.GetBuffer();
        const WebStreamHeaderResult result =
            ParseWebStreamHeader(buffer, buffer + download.GetBufferSize(), header);
        download.UnlockBuffer();
        if (result == kWebStreamHeaderComplete) {
            // Only cached downloads pass their URL and cache version on.
            WebStream* const stream =
                StartWebStreamThread(download.m_Cached ? download.GetURL().c_str() : nullptr,
                                     download.m_Cached ? download.m_CacheVersion : 0);
            stream->GetThread().SetPriority(download.m_ThreadPriority);
            stream->Retain();
            download.m_WebStream = stream;
        }
        download.m_WebStreamDecided = result != kWebStreamHeaderNeedMoreData;
    }
    if (download.m_WebStream == nullptr)
        return;
    // Feeds only what arrived since the last call: with 4096 bytes buffered and 1024 fed, 3072
    // bytes from offset 1024 go out and m_BytesFed becomes 4096.
    download.LockBuffer();
    const size_t size = download.GetBufferSize();
    download.m_WebStream->FeedData(download.GetBuffer() + download.m_BytesFed, size - download.m_BytesFed, finished);
    download.m_BytesFed = size;
    download.UnlockBuffer();
}

} // namespace Velto

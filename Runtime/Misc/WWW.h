#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace Velto {

class Object;
class WebStream;

// A web download, filled by the platform layer on its own thread and
// schedule. The engine waits for it (CallWhenDownloadDone), estimates the
// time it still needs, and turns its bytes into a compressed web stream while
// they arrive when they carry one (FeedDownloadToWebStream). Reference
// counted: created with one reference, freed by the last Release.
class WWW {
public:
    WWW(const WWW&) = delete;
    WWW& operator=(const WWW&) = delete;

    // Any thread.
    void Retain() { m_ReferenceCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    virtual bool IsDone() const = 0;
    // Hold the received bytes steady while they are read; GetBuffer and
    // GetBufferSize are valid only between these.
    virtual void LockBuffer() = 0;
    virtual void UnlockBuffer() = 0;
    virtual const uint8_t* GetBuffer() const = 0;
    virtual size_t GetBufferSize() const = 0;
    virtual const std::string& GetURL() const = 0;

    // The stream the bytes feed, null until a complete web-stream header has
    // arrived (and for downloads that are no web stream).
    WebStream* GetWebStream() const { return m_WebStream; }
    bool IsWebStreamDecided() const { return m_WebStreamDecided; }

protected:
    // cached: the stream is unpacked into the download cache under the URL and cacheVersion.
    WWW(bool cached, int32_t cacheVersion, int threadPriority);
    // Drops the download's reference to its stream (main thread).
    virtual ~WWW();

private:
    friend void FeedDownloadToWebStream(WWW& download, bool finished);

    std::atomic<int32_t> m_ReferenceCount{1};
    bool m_WebStreamDecided = false;
    WebStream* m_WebStream = nullptr;
    size_t m_BytesFed = 0;
    bool m_Cached = false;
    int32_t m_CacheVersion = 0;
    int m_ThreadPriority = 0;   // for the stream's decompression thread
};

// Callback of a wait: (its target object, its user data); cleanup of the user data.
using DownloadDoneCallback = void (*)(Object* target, void* userData);
using DownloadUserDataCleanup = void (*)(void* userData);

// Main thread. Runs callback(target, userData) once the download is done, in
// the delayed-call run after the Update phase, from the next frame on; the
// wait holds a reference to the download. The cleanup runs when the wait
// ends, also when the target is destroyed first (then without the callback).
// A wait without a target is dropped at its first run.
void CallWhenDownloadDone(WWW& download, DownloadDoneCallback callback, Object* target, void* userData,
                          DownloadUserDataCleanup cleanup);

// Seconds the download still needs at the rate seen since startTime (real
// time, seconds); elapsed times below 0.1 s count as 0.1 s. Infinite while
// nothing has arrived.
float EstimateDownloadTimeLeft(int64_t received, int64_t expected, double startTime);
float EstimateDownloadTimeLeftAt(int64_t received, int64_t expected, double startTime, double now);

// Called by the platform layer after each arrival of bytes and once, with
// finished, when the download completes (on the thread that delivers them).
// Recognises a web stream from its complete header and then hands it every
// byte exactly once, in order.
void FeedDownloadToWebStream(WWW& download, bool finished);

} // namespace Velto

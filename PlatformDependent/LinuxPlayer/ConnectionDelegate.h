#pragma once
#include "PlatformDependent/LinuxPlayer/URLConnection.h"
#include "Runtime/Threads/Mutex.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Velto {

// What the delegate needs of the download that owns it.
class ConnectionDelegateOwner {
public:
    virtual ~ConnectionDelegateOwner() = default;
    // The total size the download expects, 0 when unknown.
    virtual int64_t GetExpectedTotalSize() const = 0;
    // New bytes are in the delegate's buffer; finished once the transfer is complete.
    virtual void OnDataArrived(bool finished) = 0;
};

// The delegate of one platform URL connection: collects the response body
// into a growing buffer, keeps progress and an estimate of the remaining
// time, answers authentication challenges with the user and password of the
// URL (certificates get the system's own check) and records failure text.
// The connection calls it on its delivery thread; the owner reads the buffer
// under LockBuffer from the main thread.
class ConnectionDelegate {
public:
    // The buffer never grows past this; a larger body fails the download.
    static constexpr size_t kMaxBufferSize = size_t(1) << 30;

    // The real-time clock (seconds) of the estimate; null for GetElapsedRealTime.
    using Clock = double (*)();

    ConnectionDelegate(ConnectionDelegateOwner* owner, const std::string& url, Clock clock = nullptr);
    ~ConnectionDelegate();
    ConnectionDelegate(const ConnectionDelegate&) = delete;
    ConnectionDelegate& operator=(const ConnectionDelegate&) = delete;

    // ---- Called by the connection, in this order ----
    bool CanAuthenticateAgainstProtectionSpace(URLConnection& connection, AuthenticationMethod method);
    void DidReceiveAuthenticationChallenge(URLConnection& connection, AuthenticationMethod method);
    // expectedContentLength: the response's length, 0 or negative when unknown.
    void DidReceiveResponse(URLConnection& connection, int64_t expectedContentLength);
    void DidReceiveData(URLConnection& connection, const uint8_t* bytes, size_t length);
    void DidFinishLoading(URLConnection& connection);
    void DidFailWithError(URLConnection& connection, const std::string& description);

    // ---- Read by the owner ----
    // The owner stops using the delegate (the owner is going away).
    void Detach();
    void Abort() { m_Aborted.store(true, std::memory_order_release); }
    bool IsFinished() const { return m_Finished.load(std::memory_order_acquire); }
    bool IsUploadFinished() const { return m_UploadFinished.load(std::memory_order_acquire); }
    // Empty while there is no failure.
    std::string GetError();
    double GetEstimatedTimeLeft();
    int64_t GetEstimatedSize() const { return m_EstimatedSize.load(std::memory_order_acquire); }
    const std::string& GetUser() const { return m_User; }
    const std::string& GetPassword() const { return m_Password; }

    // Between LockBuffer and UnlockBuffer the buffer neither moves nor grows.
    void LockBuffer() { m_BufferMutex.Lock(); }
    void UnlockBuffer() { m_BufferMutex.Unlock(); }
    const uint8_t* GetBuffer() const { return m_Data.get(); }
    size_t GetSize() const { return m_Size; }
    size_t GetCapacity() const { return m_Capacity; }

    // The capacity for length more bytes after size received ones: the
    // expected total size when it holds them, otherwise length + 1.5 x the
    // current capacity; never past kMaxBufferSize. 0 when they cannot fit.
    static size_t GrownCapacity(size_t size, size_t length, size_t capacity, int64_t expectedTotalSize);


private:
    bool Grow(size_t length);
    void ParseUserAndPassword(const std::string& url);

    std::atomic<bool> m_Finished{false};
    std::atomic<bool> m_UploadFinished{false};
    std::atomic<bool> m_Aborted{false};
    std::unique_ptr<uint8_t[]> m_Data;
    std::string m_Error;
    std::string m_User;
    std::string m_Password;
    double m_Eta = 0.0;
    std::atomic<int64_t> m_EstimatedSize{0};
    size_t m_Capacity = 0;
    size_t m_Size = 0;
    Clock m_Clock;
    double m_StartTime = 0.0;
    ConnectionDelegateOwner* m_Owner;
    // Guards the buffer, the error text, the estimate and the owner pointer.
    Mutex m_BufferMutex;
};

} // namespace Velto

/*
 * Collects one URL connection's response body into a heap buffer that GrownCapacity sizes, under
 * m_BufferMutex, which also guards the error text, the estimate and the owner pointer. Each data
 * chunk is appended, the time estimate is updated and the owner is notified with the lock held.
 * Detach, also run by the destructor, clears the owner under the same lock, so a later chunk
 * cancels the connection instead of reaching a departed owner. Completion and failure both set
 * m_Finished, but only completion notifies the owner.
 */
#include "PlatformDependent/LinuxPlayer/ConnectionDelegate.h"

#include "PlatformDependent/LinuxPlayer/DeviceServices.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/URLUtility.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Velto {

namespace {

constexpr size_t kMaxCredentialLength = 255;

} // namespace

ConnectionDelegate::ConnectionDelegate(ConnectionDelegateOwner* owner, const std::string& url, Clock clock)
    : m_Clock(clock != nullptr ? clock : &GetElapsedRealTime), m_Owner(owner)
{
    // The estimate measures elapsed time from construction, not from the first byte.
    m_StartTime = m_Clock();
    ParseUserAndPassword(url);
}

ConnectionDelegate::~ConnectionDelegate()
{
    Detach();
}

void ConnectionDelegate::Detach()
{
    Mutex::AutoLock lock(m_BufferMutex);
    m_Owner = nullptr;
}

void ConnectionDelegate::ParseUserAndPassword(const std::string& url)
{
    SplitURLUserInfo(url, m_User, m_Password, kMaxCredentialLength);
}

std::string ConnectionDelegate::GetError()
{
    Mutex::AutoLock lock(m_BufferMutex);
    return m_Error;
}

double ConnectionDelegate::GetEstimatedTimeLeft()
{
    Mutex::AutoLock lock(m_BufferMutex);
    return m_Eta;
}

// ---- Authentication ----

// Certificates are left to the system: only the challenges that want a user
// and password are answered here.
bool ConnectionDelegate::CanAuthenticateAgainstProtectionSpace(URLConnection&, AuthenticationMethod method)
{
    // Server trust is refused here so that it reaches the system's own check.
    return method != AuthenticationMethod::kServerTrust;
}

void ConnectionDelegate::DidReceiveAuthenticationChallenge(URLConnection& connection, AuthenticationMethod method)
{
    if (method == AuthenticationMethod::kServerTrust)
        connection.PerformDefaultHandling();
    else
        connection.UseCredential(m_User, m_Password);
}

// ---- Transfer ----

void ConnectionDelegate::DidReceiveResponse(URLConnection&, int64_t expectedContentLength)
{
    // A length of 0 or below leaves the estimate at 0, meaning unknown; the upload counts as
    // finished on any response.
    if (expectedContentLength > 0)
        m_EstimatedSize.store(expectedContentLength, std::memory_order_release);
    m_UploadFinished.store(true, std::memory_order_release);
}

size_t ConnectionDelegate::GrownCapacity(size_t size, size_t length, size_t capacity, int64_t expectedTotalSize)
{
    // Checked in this order so that kMaxBufferSize - size cannot wrap; with size = kMaxBufferSize
    // - 10 and length = 11 the result is 0.
    if (size > kMaxBufferSize || length > kMaxBufferSize - size)
        return 0;
    const uint64_t needed = size + length;
    // The expected size is taken whole when it already holds the bytes, so a known-length body
    // needs one allocation.
    if (expectedTotalSize > 0 && static_cast<uint64_t>(expectedTotalSize) >= needed)
        return static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(expectedTotalSize), kMaxBufferSize));
    // capacity <= kMaxBufferSize, so this stays far inside 64 bits.
    const uint64_t grown = uint64_t(length) + capacity + capacity / 2;
    return static_cast<size_t>(std::min<uint64_t>(grown, kMaxBufferSize));
}

bool ConnectionDelegate::Grow(size_t length)
{
    if (m_Size + length <= m_Capacity)
        return true;
    const size_t capacity = GrownCapacity(m_Size, length, m_Capacity, m_Owner->GetExpectedTotalSize());
    if (capacity == 0)
        return false;
    // A failed allocation returns false and keeps the old buffer and its bytes untouched.
    std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[capacity]);
    if (grown == nullptr)
        return false;
    if (m_Size > 0)
        std::memcpy(grown.get(), m_Data.get(), m_Size);
    m_Data = std::move(grown);
    m_Capacity = capacity;
    return true;
}

void ConnectionDelegate::DidReceiveData(URLConnection& connection, const uint8_t* bytes, size_t length)
{
    if (length == 0)
        return;
    Mutex::AutoLock lock(m_BufferMutex);
    // The owner has detached, so nothing reads the bytes any more and the transfer is stopped.
    if (m_Owner == nullptr) {
        connection.Cancel();
        return;
    }
    if (!Grow(length)) {
        VELTO_ERROR("WWW: out of memory");
        connection.Cancel();
        return;
    }
    std::memcpy(m_Data.get() + m_Size, bytes, length);
    m_Size += length;
    m_Eta = EstimateDownloadTimeLeftAt(static_cast<int64_t>(m_Size), GetEstimatedSize(), m_StartTime, m_Clock());
    // Under the lock, so that the owner cannot go away meanwhile.
    m_Owner->OnDataArrived(false);
    // Abort only takes effect here, after a chunk has been stored and reported.
    if (m_Aborted.load(std::memory_order_acquire))
        connection.Cancel();
}

void ConnectionDelegate::DidFinishLoading(URLConnection&)
{
    Mutex::AutoLock lock(m_BufferMutex);
    m_Finished.store(true, std::memory_order_release);
    if (m_Owner != nullptr)
        m_Owner->OnDataArrived(true);
}

void ConnectionDelegate::DidFailWithError(URLConnection&, const std::string& description)
{
    Mutex::AutoLock lock(m_BufferMutex);
    // The owner is not notified; it learns of the failure through IsFinished with a non-empty
    // GetError.
    m_Error = description;
    m_Finished.store(true, std::memory_order_release);
}

} // namespace Velto

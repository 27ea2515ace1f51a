#pragma once
#include "PlatformDependent/LinuxPlayer/ConnectionDelegate.h"
#include "Runtime/Misc/WWW.h"

#include <memory>
#include <string>

namespace Velto {

// A download of this platform: its bytes come from a URL connection through
// its ConnectionDelegate, and a body that carries a compressed web stream is
// unpacked while it arrives. Nothing in the engine starts one: the request
// side (creating the connection) is left to whoever builds on it; tests drive
// the delegate with a fake connection.
class iPhoneWWW final : public WWW, private ConnectionDelegateOwner {
public:
    // threadPriority: the class of the web stream's decompression thread.
    static iPhoneWWW* Create(const std::string& url, bool cached, int32_t cacheVersion, int threadPriority);

    ConnectionDelegate& GetDelegate() { return *m_Delegate; }

    bool IsDone() const override { return m_Delegate->IsFinished(); }
    void LockBuffer() override { m_Delegate->LockBuffer(); }
    void UnlockBuffer() override { m_Delegate->UnlockBuffer(); }
    const uint8_t* GetBuffer() const override { return m_Delegate->GetBuffer(); }
    size_t GetBufferSize() const override { return m_Delegate->GetSize(); }
    const std::string& GetURL() const override { return m_URL; }

private:
    iPhoneWWW(const std::string& url, bool cached, int32_t cacheVersion, int threadPriority);
    ~iPhoneWWW() override;

    int64_t GetExpectedTotalSize() const override { return m_Delegate->GetEstimatedSize(); }
    void OnDataArrived(bool finished) override { FeedDownloadToWebStream(*this, finished); }

    std::string m_URL;
    std::unique_ptr<ConnectionDelegate> m_Delegate;
};

} // namespace Velto

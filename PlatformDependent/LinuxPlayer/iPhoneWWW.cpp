/*
 * Builds the download together with its ConnectionDelegate, which reports back through the private
 * ConnectionDelegateOwner base. The destructor detaches the delegate before the object and its
 * delegate are destroyed.
 */
#include "PlatformDependent/LinuxPlayer/iPhoneWWW.h"

namespace Velto {

iPhoneWWW::iPhoneWWW(const std::string& url, bool cached, int32_t cacheVersion, int threadPriority)
    : WWW(cached, cacheVersion, threadPriority), m_URL(url),
      m_Delegate(std::make_unique<ConnectionDelegate>(static_cast<ConnectionDelegateOwner*>(this), url))
{
}

iPhoneWWW::~iPhoneWWW()
{
    m_Delegate->Detach();
}

iPhoneWWW* iPhoneWWW::Create(const std::string& url, bool cached, int32_t cacheVersion, int threadPriority)
{
    return new iPhoneWWW(url, cached, cacheVersion, threadPriority);
}

} // namespace Velto

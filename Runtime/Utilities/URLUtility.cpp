#include "Runtime/Utilities/URLUtility.h"

namespace Velto {

namespace {

// Where the authority starts, and where its user info ends (npos when it has none).
struct UserInfoRange {
    size_t authorityStart = 0;
    size_t at = std::string_view::npos;
};

UserInfoRange FindUserInfo(std::string_view url)
{
    UserInfoRange range;
    const size_t scheme = url.find("://");
    range.authorityStart = scheme == std::string_view::npos ? 0 : scheme + 3;
    const size_t authorityEnd = url.find_first_of("/?#", range.authorityStart);
    const std::string_view authority = url.substr(range.authorityStart, authorityEnd == std::string_view::npos
                                                                           ? std::string_view::npos
                                                                           : authorityEnd - range.authorityStart);
    const size_t at = authority.rfind('@');
    if (at != std::string_view::npos)
        range.at = range.authorityStart + at;
    return range;
}

} // namespace

bool SplitURLUserInfo(std::string_view url, std::string& outUser, std::string& outPassword, size_t maxLength)
{
    outUser.clear();
    outPassword.clear();
    const UserInfoRange range = FindUserInfo(url);
    if (range.at == std::string_view::npos)
        return false;
    const std::string_view userInfo = url.substr(range.authorityStart, range.at - range.authorityStart);
    const size_t colon = userInfo.find(':');
    outUser = std::string(userInfo.substr(0, colon).substr(0, maxLength));
    if (colon != std::string_view::npos)
        outPassword = std::string(userInfo.substr(colon + 1).substr(0, maxLength));
    return true;
}

std::string URLWithoutUserInfo(std::string_view url)
{
    const UserInfoRange range = FindUserInfo(url);
    if (range.at == std::string_view::npos)
        return std::string(url);
    return std::string(url.substr(0, range.authorityStart)) + std::string(url.substr(range.at + 1));
}

} // namespace Velto

#pragma once
#include <string>
#include <string_view>

// Pieces of URLs ("scheme://user:password@host:port/path?query").
namespace Velto {

// The user and password in front of the host. They are taken only when an
// '@' comes before the first '/' of the authority (after "://" when there is
// one), so "http://host:8080/a@b" has none; the user ends at the first ':'.
// Each is cut to maxLength characters. False (both empty) when the URL has none.
bool SplitURLUserInfo(std::string_view url, std::string& outUser, std::string& outPassword, size_t maxLength = 255);

// The URL without its user and password, for logs.
std::string URLWithoutUserInfo(std::string_view url);

} // namespace Velto

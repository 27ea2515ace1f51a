/*
 * Gives string operations on '/'-separated paths and the engine's data, documents and caches
 * folders. Relative paths become absolute by joining them onto one process-wide base folder, so
 * SetBaseFolderPath has to run before PathToAbsolute can give an absolute result. The folder
 * getters ask GetPlatformServices for the platform's paths. The documents and caches paths then go
 * through CreatedFolderOrEmpty, so callers get either a folder that exists or an empty string.
 */
#include "Runtime/Utilities/PathNameUtility.h"

#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PlatformServices.h"


namespace Velto {

namespace {

// Read by PathToAbsolute and GetBaseFolderPath. While it is empty, PathToAbsolute returns a
// relative path unchanged, because AppendPathComponent gives b when a is empty.
std::string g_BaseFolderPath;

// The folder itself after making sure it exists; empty when it cannot be made.
std::string CreatedFolderOrEmpty(const std::string& folder)
{
    // An empty path from the platform returns before MakeDirectoryPath is asked to make anything.
    if (folder.empty() || !MakeDirectoryPath(folder))
        return std::string();
    return folder;
}

} // namespace

bool IsAbsolutePath(std::string_view path)
{
    // Only a leading '/' counts, so "C:\x" or "C:/x" is treated as relative.
    return !path.empty() && path.front() == '/';
}

std::string PathToAbsolute(std::string_view path)
{
    if (IsAbsolutePath(path))
        return std::string(path);
    return AppendPathComponent(g_BaseFolderPath, path);
}

std::string AppendPathComponent(std::string_view a, std::string_view b)
{
    if (a.empty())
        return std::string(b);
    if (b.empty())
        return std::string(a);

    // Only one slash on each side is looked at. "a/" + "/b" drops b's first character to give
    // "a/b", while "a//" + "/b" gives "a//b".
    const bool aHasSlash = a.back() == '/';
    const bool bHasSlash = b.front() == '/';
    std::string result;
    // The extra byte covers the '/' inserted when neither side has one.
    result.reserve(a.size() + b.size() + 1);
    result.append(a);
    if (aHasSlash && bHasSlash)
        result.append(b.substr(1));
    else if (aHasSlash || bHasSlash)
        result.append(b);
    else
        result.append(1, '/').append(b);
    return result;
}

std::string AppendPathExtension(std::string_view path, std::string_view extension)
{
    std::string result(path);
    if (!extension.empty())
        result.append(1, '.').append(extension);
    return result;
}

std::string PathWithoutExtension(std::string_view path)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    // Example: for "dir.x/file", dot is 3 and slash is 5, so the dot lies in a parent folder and
    // the path is kept. For ".bashrc", dot is 0 and the result is empty.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return std::string(path);
    return std::string(path.substr(0, dot));
}

std::string PathLastComponent(std::string_view path)
{
    const size_t slash = path.rfind('/');
    // A trailing '/' makes the result empty: "a/b/" gives "".
    if (slash == std::string_view::npos)
        return std::string(path);
    return std::string(path.substr(slash + 1));
}

std::string PathParentDirectory(std::string_view path)
{
    const size_t slash = path.rfind('/');
    // A path whose only '/' is the first character, such as "/file", also gives an empty string,
    // because the substring up to index 0 is empty.
    if (slash == std::string_view::npos)
        return std::string();
    return std::string(path.substr(0, slash));
}

std::string ReplaceBackslashes(std::string_view path)
{
    std::string result(path);
    for (char& c : result) {
        if (c == '\\')
            c = '/';
    }
    return result;
}

std::vector<std::string> SplitString(const char* characters, size_t length, const char* separators)
{
    std::vector<std::string> pieces;
    const std::string_view text(characters, length);
    const std::string_view separatorSet(separators);
    size_t start = 0;
    // Each pass takes the text up to the next separator and resumes one character past it.
    // Adjacent separators make end equal to start, so nothing is added: "a,,b" split on "," gives
    // "a" and "b".
    while (start < text.size()) {
        size_t end = text.find_first_of(separatorSet, start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > start)
            pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

void SetBaseFolderPath(std::string_view path)
{
    g_BaseFolderPath.assign(path);
}

const std::string& GetBaseFolderPath()
{
    return g_BaseFolderPath;
}

std::string GetDataFolderPath()
{
    // With an empty bundle path, as NullPlatformServices gives, the result is the relative "Data".
    return AppendPathComponent(GetPlatformServices().GetBundlePath(), "Data");
}

std::string GetPersistentDataFolderPath()
{
    return CreatedFolderOrEmpty(GetPlatformServices().GetDocumentsFolderPath());
}

std::string GetTemporaryCacheFolderPath()
{
    return CreatedFolderOrEmpty(GetPlatformServices().GetCachesFolderPath());
}

} // namespace Velto

/*
 * Computes SHA-256 digests of the managed folder's assemblies, writes them as "<digest>  NAME"
 * lines, and at start-up checks the folder against that file before keeping the digests in a
 * process-wide map. WriteAssemblyDigests reads each named or present ".dll" and its ".mdb"
 * companion once and writes one line per file. CheckAndInstallAssemblyDigests parses the file,
 * refuses duplicates, unlisted assemblies and mismatching bytes, and fills g_Installed only when
 * every check passes. CheckInstalledAssemblyDigest consults that map later and reports nothing
 * wrong while it is still unset.
 */
#include "Runtime/Mono/AssemblyDigests.h"

#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Sha256.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>

namespace Velto {

namespace {

// A digest file lists a handful of assemblies: anything far larger is no
// digest file.
constexpr int64_t kLargestDigestFile = 64 * 1024;

// The digests the loader checks assemblies against; none until the player
// installs them.
std::optional<std::map<std::string, std::string>> g_Installed;

// Upper-case digits are refused, so a listed digest must have the lower-case form that
// AssemblyDigest produces; the caller always passes exactly kSha256HexLength characters.
bool IsLowerHex(std::string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// An assembly's name as a digest line may give it: a plain file name of the
// managed folder.
bool IsAssemblyFileName(std::string_view name)
{
    // Refuses names that would reach outside the folder or be cut short at an embedded NUL when
    // used as a path, e.g. "../x.dll" or "sub/a.dll".
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// Reads "<digest>  NAME" lines; false with "LINE: reason" for the first bad one.
bool ParseDigestLines(const std::string& text, std::vector<std::pair<std::string, std::string>>& outEntries,
                      std::string& outError)
{
    // Splits on LF: "A\nB\n" yields the lines "A" and "B" and no empty third line, because start
    // then equals the size; a blank line in the middle is parsed and fails the shape check.
    size_t start = 0;
    int lineNumber = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        ++lineNumber;
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        // A file written with CRLF line ends: the CR is no part of the name.
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        // A well-shaped line is longer than kSha256HexLength + 2 characters: the hex digits,
        // exactly two spaces, then at least one name character, so a line that ends after the two
        // spaces is refused.
        const bool shaped = line.size() > kSha256HexLength + 2 && line.substr(kSha256HexLength, 2) == "  " &&
                            IsLowerHex(line.substr(0, kSha256HexLength));
        const std::string_view name = shaped ? line.substr(kSha256HexLength + 2) : std::string_view();
        if (!shaped || !IsAssemblyFileName(name)) {
            // The message starts with the line number; the caller puts the path and ':' in front,
            // giving "PATH:3: not a line ...".
            outError = std::to_string(lineNumber) + ": not a line '<64 hexadecimal digits>  ASSEMBLY'";
            return false;
        }
        // Duplicate names are kept here; CheckAndInstallAssemblyDigests refuses them when it
        // builds its map.
        outEntries.emplace_back(std::string(line.substr(0, kSha256HexLength)), std::string(name));
    }
    return true;
}

// The file names of the folder's assemblies (names ending in ".dll"), sorted.
std::vector<std::string> ListAssemblies(const std::string& folder)
{
    // ListDirectory fills a std::set, so paths arrive sorted and the names keep that order. The
    // ".dll" test is case-sensitive and needs more than four characters, so a file named just
    // ".dll" is skipped. A listing failure returns no names, the same as a folder with no
    // assemblies.
    std::set<std::string> paths;
    std::vector<std::string> names;
    if (!ListDirectory(folder, paths))
        return names;
    for (const std::string& path : paths) {
        if (path.size() > 4 && path.compare(path.size() - 4, 4, ".dll") == 0)
            names.push_back(PathLastComponent(path));
    }
    return names;
}

} // namespace

std::string AssemblyDigest(std::string_view bytes)
{
    return Sha256Hex(bytes);
}

bool WriteAssemblyDigests(const std::string& managedFolder, const std::vector<std::string>& names,
                          std::string& outError)
{
    // Named assemblies come first and the folder's own follow; names that appear in both are
    // written once, through the written set.
    std::string text;
    std::set<std::string> written;
    std::vector<std::string> all = names;
    const std::vector<std::string> present = ListAssemblies(managedFolder);
    all.insert(all.end(), present.begin(), present.end());
    for (const std::string& assembly : all) {
        // An assembly's symbols go to the runtime with it.
        for (const std::string& name : {assembly, assembly + ".mdb"}) {
            const std::string path = AppendPathComponent(managedFolder, name);
            // The insert is evaluated last, so a name counts as written only when it is valid and
            // exists; a missing ".mdb" is simply passed over.
            if (!IsAssemblyFileName(name) || !RegularFileExists(path) || !written.insert(name).second)
                continue;
            std::string bytes;
            if (!ReadFileToString(bytes, path)) {
                outError = path + ": cannot be read for its digest";
                return false;
            }
            // Same shape that ParseDigestLines accepts: digest, two spaces, name, LF.
            text += AssemblyDigest(bytes) + "  " + name + "\n";
        }
    }
    // No digest file is written when no assembly or symbol file was found.
    if (text.empty())
        return true;
    const std::string path = AppendPathComponent(managedFolder, kAssemblyDigestFileName);
    if (!CreateDirectoryIfMissing(managedFolder) || !WriteBytesToFile(text.data(), text.size(), path)) {
        outError = path + ": cannot be written";
        return false;
    }
    return true;
}

bool CheckAndInstallAssemblyDigests(const std::string& managedFolder, std::string& outError)
{
    // DescribeUnreadableFile returns an empty string for a readable file, otherwise a phrase such
    // as "it is missing".
    const std::string digestPath = AppendPathComponent(managedFolder, kAssemblyDigestFileName);
    const std::string problem = DescribeUnreadableFile(digestPath);
    std::map<std::string, std::string> digests;
    // With no digest file and no ".dll" in the folder, an empty map is installed, so afterwards
    // CheckInstalledAssemblyDigest answers "the bundle lists no digest for it" for any assembly
    // that is loaded.
    if (problem == "it is missing" && ListAssemblies(managedFolder).empty()) {
        g_Installed = std::move(digests);
        return true;
    }
    const auto refuse = [&](const std::string& reason) {
        outError = "The bundle's assemblies cannot be checked: " + reason + "; rebuild the bundle with velto-content";
        return false;
    };
    if (!problem.empty())
        return refuse(digestPath + ": " + problem);
    std::string text;
    // The length is checked before the read, so an oversized file is never loaded whole.
    if (GetFileLength(digestPath) > kLargestDigestFile)
        return refuse(digestPath + ": it is too large for a digest file");
    if (!ReadFileToString(text, digestPath))
        return refuse(digestPath + ": it cannot be read");
    std::vector<std::pair<std::string, std::string>> entries;
    std::string lineError;
    if (!ParseDigestLines(text, entries, lineError))
        return refuse(digestPath + ":" + lineError);
    // A file that lists nothing would let every assembly go unloaded: a game
    // without its scripts.
    if (entries.empty())
        return refuse(digestPath + ": it lists no assembly");
    // The map is keyed by name, so a second line for a name is refused even when its digest is the
    // same.
    for (const auto& [digest, name] : entries) {
        if (!digests.emplace(name, digest).second)
            return refuse(digestPath + ": '" + name + "' is listed twice");
    }
    // Only ".dll" files must be listed; a ".mdb" without a line is not refused here.
    for (const std::string& name : ListAssemblies(managedFolder)) {
        if (digests.find(name) == digests.end())
            return refuse(digestPath + ": it has no line for '" + name + "'");
    }
    const auto refuseAssembly = [&](const std::string& path, const std::string& what) {
        outError = "Script assembly '" + path + "' " + what + "; the player does not start";
        return false;
    };
    // Entries are checked in file order, so the error names the first bad assembly in that order;
    // a listed file that is absent is skipped and left to the loader.
    for (const auto& [digest, name] : entries) {
        const std::string path = AppendPathComponent(managedFolder, name);
        // Only a regular file is opened: a FIFO would hold start-up for good.
        const std::string problem = DescribeUnreadableFile(path);
        if (problem == "it is missing")
            continue;
        if (problem == "it is not a regular file")
            return refuseAssembly(path, "is not a regular file");
        std::string bytes;
        // Any other unreadable state and a failed read both produce the same "cannot be read"
        // message.
        if (!problem.empty() || !ReadFileToString(bytes, path))
            return refuseAssembly(path, "cannot be read");
        if (AssemblyDigest(bytes) != digest)
            return refuseAssembly(path, "is damaged: its SHA-256 digest is not the one the bundle lists");
    }
    // Reached only after every check passes; after a refusal, g_Installed keeps whatever it held
    // before.
    g_Installed = std::move(digests);
    return true;
}

std::string CheckInstalledAssemblyDigest(const std::string& name, std::string_view bytes)
{
    // Nothing installed yet means no check, so tools loading build assemblies get an empty answer.
    if (!g_Installed)
        return std::string();
    const auto entry = g_Installed->find(name);
    if (entry == g_Installed->end())
        return "the bundle lists no digest for it";
    if (AssemblyDigest(bytes) != entry->second)
        return "its digest is not the one the bundle lists";
    return std::string();
}

} // namespace Velto

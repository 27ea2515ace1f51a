#pragma once
#include <string>
#include <string_view>
#include <vector>

// The SHA-256 digests of a bundle's managed assemblies. The content tool
// writes them into the bundle's managed folder as "sha256sums", one line per
// assembly in the format of the sha256sum tool ("<64 hex digits>  NAME"); the
// player checks every assembly (and its symbol file) against them before the
// script runtime sees a byte of it, since one damaged byte can bring the
// runtime down. Main thread.
namespace Velto {

inline constexpr const char* kAssemblyDigestFileName = "sha256sums";

// The digest of the bytes as 64 lower-case hexadecimal digits.
std::string AssemblyDigest(std::string_view bytes);

// Writes the digest file of the managed folder: a line for each of the named
// assemblies (file names in the folder) that is there, in the order given,
// then for every other assembly of the folder (the runtime loads those that
// the named ones reference from there), each name once, each followed by its
// symbol file ("NAME.mdb") where there is one; no file when there is no
// assembly. False with the reason.
bool WriteAssemblyDigests(const std::string& managedFolder, const std::vector<std::string>& names,
                          std::string& outError);

// Checks the managed folder's assemblies against its digest file: every
// assembly the file lists that is there must be a regular file (anything
// else is refused without being opened: a FIFO would never end) with its
// digest (one that is missing is left to the loader, which says so when a
// script needs it); the file must list at least one assembly and every
// assembly of the folder (a line's CR before its LF is no part of the
// name); and a folder that holds assemblies needs the file. The listed
// digests then become what the script host's loader checks each assembly's
// bytes against (CheckInstalledAssemblyDigest). False with one line saying
// what is wrong: "Script assembly 'Data/Managed/VeltoEngine.dll' is damaged:
// its SHA-256 digest is not the one the bundle lists ...".
bool CheckAndInstallAssemblyDigests(const std::string& managedFolder, std::string& outError);

// What is wrong with an assembly's bytes against the installed digests:
// empty when they match, or when no digests were installed (tools and tests
// that load assemblies of the build); else "its digest is not the one the
// bundle lists" or "the bundle lists no digest for it".
std::string CheckInstalledAssemblyDigest(const std::string& name, std::string_view bytes);

} // namespace Velto

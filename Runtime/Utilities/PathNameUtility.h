#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// String operations on '/'-separated path names, and the folders the engine
// reads and writes. Relative paths are made absolute against one process-wide
// base folder that start-up sets to the data folder.
namespace Velto {

// True when the path is not empty and starts with '/'.
bool IsAbsolutePath(std::string_view path);

// The path itself when absolute, else the base folder joined with it.
std::string PathToAbsolute(std::string_view path);

// Joins a and b with exactly one '/' ("a/" + "/b" and "a" + "b" both give
// "a/b"); an empty side gives the other side unchanged.
std::string AppendPathComponent(std::string_view a, std::string_view b);

// path + "." + extension; the path alone for an empty extension.
std::string AppendPathExtension(std::string_view path, std::string_view extension);

// The part before the last '.' when that '.' is in the last component
// ("dir/file.tar.gz" gives "dir/file.tar", "dir.x/file" is unchanged).
std::string PathWithoutExtension(std::string_view path);

// The part after the last '/'; the whole path when there is none.
std::string PathLastComponent(std::string_view path);

// The part before the last '/'; empty when there is none.
std::string PathParentDirectory(std::string_view path);

// Every '\' becomes '/'.
std::string ReplaceBackslashes(std::string_view path);

// The pieces of the characters between any of the separator characters, in
// order; empty pieces are skipped.
std::vector<std::string> SplitString(const char* characters, size_t length, const char* separators);

// Set once during start-up, before other threads exist; empty until then.
void SetBaseFolderPath(std::string_view path);
const std::string& GetBaseFolderPath();

// The application bundle folder joined with "Data".
std::string GetDataFolderPath();

// The documents and caches folders of the platform layer, created with their
// missing parents; empty when the platform gives none or it cannot be created.
std::string GetPersistentDataFolderPath();
std::string GetTemporaryCacheFolderPath();

} // namespace Velto

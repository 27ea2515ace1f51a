#pragma once
#include <string>
#include <string_view>

namespace Velto {

// Called once during a save, when half of the file's bytes are written and
// before anything is made durable; tests use it to stop the process in the
// middle of a save.
using SaveWriteHook = void (*)();

// Writes the text to a new file beside the path ("<file name>.save-<process
// ID>-XXXXXX"), makes it durable, then renames it over the path, so that
// readers see the old file or the new one whole. On failure errno tells why
// and the old file is untouched. An existing file keeps its permission bits.
// Only a regular file is ever replaced: when the path names anything else
// (see IsReplaceableFile), it is left as it is and errno is EINVAL.
bool ReplaceFileAtomically(const std::string& path, const std::string& text, SaveWriteHook midWriteHook);

// True when a save may put a file at the path: nothing is there, or a regular
// file (a symbolic link counts as what it points to). A device node, a FIFO,
// a socket or a folder is never replaced.
bool IsReplaceableFile(const std::string& path);

// Removes the temporary files that saves left beside the file and that no
// save writes any more (a save killed before its rename): those of processes
// no longer running, and those untouched for an hour, longer than any save
// takes (their process ID may have been given to a later process, this one
// included).
void RemoveStaleSaveFiles(const std::string& file);

// The same for the saves of every file of the folder whose name ends with the
// suffix: a store that keeps a file per key clears what its killed saves left.
void RemoveStaleSaveFilesInFolder(const std::string& folder, std::string_view fileNameSuffix);

// Renames a file that could not be read to the first free name of
// "<file>.corrupt", "<file>.corrupt.1", ..., so that a new file can be
// written without losing it (nor an earlier one set aside); outAside is the
// name. False when it cannot be moved (errno tells why).
bool MoveFileAside(const std::string& file, std::string& outAside);

} // namespace Velto

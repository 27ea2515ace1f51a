#pragma once
#include <string>

namespace Velto {

// Called once during a save, when half of the file's bytes are written and
// before anything is made durable; tests use it to stop the process in the
// middle of a save.
using SaveWriteHook = void (*)();

// Writes the text to a new file beside the path ("<file name>.save-<process
// ID>-XXXXXX"), makes it durable, then renames it over the path, so that
// readers see the old file or the new one whole. On failure errno tells why
// and the old file is untouched. An existing file keeps its permission bits.
bool ReplaceFileAtomically(const std::string& path, const std::string& text, SaveWriteHook midWriteHook);

// Removes the temporary files that saves of processes no longer running left
// beside the file (a save killed before its rename).
void RemoveStaleSaveFiles(const std::string& file);

} // namespace Velto

#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Linked GLSL programs kept on disk between runs. A program the driver has
// linked before is handed back to it whole (OES_get_program_binary) instead
// of being compiled and linked again; when every program a run needs is
// found, the driver's compiler never starts, and its first use alone costs a
// software rasteriser tens of milliseconds.
//
// Each program is one file of the folder, named by the SHA-256 of what
// decides it (the renderer and its version, how its attributes are bound,
// the two shader texts as compiled) and holding the driver's binary format,
// the binary's length, that key and the binary's SHA-256 before the bytes. A
// file that does not check out (damaged, truncated, another driver's, another
// program's under this one's name) is passed over: the program is compiled as
// before and stored again. The oldest programs go when the folder holds too
// many, and a store clears the temporary files that stores killed before
// they finished left. The folder is only an aid: nothing is logged when it
// cannot be read or written. Main thread, with the device's context current.
namespace Velto {

// The folder the programs are kept in; empty (the default) keeps none.
void SetProgramBinaryFolderGLES20(const std::string& folder);

// The most programs the folder keeps: storing one more removes the oldest
// (by the time they were written) down to three quarters of it.
inline constexpr size_t kMaxStoredProgramsGLES20 = 256;

// What decides a program: the renderer and its version, how the attributes
// are bound (a name for the binding rule that follows from the texts) and the
// vertex and fragment texts as compiled.
std::string ProgramBinaryKeyGLES20(std::string_view attributeBinding, std::string_view vertexText,
                                   std::string_view fragmentText);

// Loads the program stored under the key into the program object (whose
// attributes are bound already); true when the driver took it and the
// program is linked.
bool LoadProgramBinaryGLES20(uint32_t program, const std::string& key);

// Stores the linked program under the key.
void StoreProgramBinaryGLES20(uint32_t program, const std::string& key);

// The file that holds the key's program; empty without a folder.
std::string ProgramBinaryPathGLES20(const std::string& key);

} // namespace Velto

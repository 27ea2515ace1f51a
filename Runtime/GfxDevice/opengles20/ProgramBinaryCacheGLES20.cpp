#include "Runtime/GfxDevice/opengles20/ProgramBinaryCacheGLES20.h"

#include "Runtime/GfxDevice/GlesExtensions.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/AtomicFileWrite.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Sha256.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

namespace Velto {

namespace {

// A file: the magic, the binary format and length (little-endian 32 bits
// each), the key it was stored under and the SHA-256 of the binary (both in
// hexadecimal), then the binary. The key in the header ties the file to its
// program: a file renamed or copied under another program's name (a sync
// tool, a restore) is whole and valid, and only the key tells it is not that
// program's. Files of the first format (magic "VPB1", without the key) are
// passed over like any other file that does not check out.
constexpr char kMagic[4] = {'V', 'P', 'B', '2'};
constexpr size_t kKeyOffset = sizeof(kMagic) + 4 + 4;
constexpr size_t kDigestOffset = kKeyOffset + kSha256HexLength;
constexpr size_t kHeaderLength = kDigestOffset + kSha256HexLength;
// Far above any program's binary; a longer file is not one of ours.
constexpr int64_t kMaxBinaryLength = 16 * 1024 * 1024;
constexpr std::string_view kFileExtension = ".program";

std::string g_Folder;

// The driver takes binaries of the formats it lists only (any other is an
// error, not a refusal).
bool IsListedBinaryFormat(uint32_t format)
{
    GLint count = 0;
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS_OES, &count);
    if (count <= 0 || count > 64)
        return false;
    GLint formats[64] = {};
    glGetIntegerv(GL_PROGRAM_BINARY_FORMATS_OES, formats);
    for (GLint i = 0; i < count; ++i) {
        if (static_cast<uint32_t>(formats[i]) == format)
            return true;
    }
    return false;
}

void PutUInt32(std::string& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((value >> shift) & 0xFFu);
}

uint32_t GetUInt32(const std::string& in, size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(in[at + static_cast<size_t>(i)]);
    return value;
}

// Past the most programs the folder keeps, the oldest (by the time they were
// written) go, down to three quarters of it: programs of texts no longer
// used (shaders edited since, another driver's) do not pile up.
void RemoveOldestPrograms()
{
    std::set<std::string> entries;
    if (!ListDirectory(g_Folder, entries) || entries.size() <= kMaxStoredProgramsGLES20)
        return;
    std::vector<std::pair<std::pair<int64_t, int64_t>, std::string>> programs;
    for (const std::string& entry : entries) {
        struct stat status {};
        if (entry.ends_with(kFileExtension) && ::lstat(entry.c_str(), &status) == 0 && S_ISREG(status.st_mode))
            programs.push_back({{status.st_mtim.tv_sec, status.st_mtim.tv_nsec}, entry});
    }
    if (programs.size() <= kMaxStoredProgramsGLES20)
        return;
    std::sort(programs.begin(), programs.end());
    const size_t keep = kMaxStoredProgramsGLES20 * 3 / 4;
    for (size_t i = 0; i + keep < programs.size(); ++i)
        std::remove(programs[i].second.c_str());
}

} // namespace

void SetProgramBinaryFolderGLES20(const std::string& folder)
{
    g_Folder = folder;
}

std::string ProgramBinaryKeyGLES20(std::string_view attributeBinding, std::string_view vertexText,
                                   std::string_view fragmentText)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    std::string decisive;
    decisive.reserve(caps.rendererString.size() + caps.versionString.size() + attributeBinding.size()
                     + vertexText.size() + fragmentText.size() + 5);
    // Zero bytes part the fields: none of them holds one.
    for (const std::string_view field :
         {std::string_view(caps.rendererString), std::string_view(caps.versionString), attributeBinding, vertexText,
          fragmentText}) {
        decisive += field;
        decisive += '\0';
    }
    return Sha256Hex(decisive);
}

std::string ProgramBinaryPathGLES20(const std::string& key)
{
    return g_Folder.empty() ? std::string() : AppendPathComponent(g_Folder, key + std::string(kFileExtension));
}

bool LoadProgramBinaryGLES20(uint32_t program, const std::string& key)
{
    if (g_Folder.empty() || !HasProgramBinaryGLES20())
        return false;
    const std::string path = ProgramBinaryPathGLES20(key);
    // Only a regular file is read: a FIFO in its place would never end.
    if (!RegularFileExists(path))
        return false;
    const int64_t length = GetFileLength(path);
    if (length < static_cast<int64_t>(kHeaderLength) || length > kMaxBinaryLength + static_cast<int64_t>(kHeaderLength))
        return false;
    std::string file;
    if (!ReadFileToString(file, path) || file.size() < kHeaderLength
        || std::memcmp(file.data(), kMagic, sizeof(kMagic)) != 0)
        return false;
    const uint32_t format = GetUInt32(file, 4);
    const uint32_t binaryLength = GetUInt32(file, 8);
    if (binaryLength != file.size() - kHeaderLength)
        return false;
    if (file.compare(kKeyOffset, kSha256HexLength, key) != 0)
        return false;
    const std::string_view binary(file.data() + kHeaderLength, binaryLength);
    if (file.compare(kDigestOffset, kSha256HexLength, Sha256Hex(binary)) != 0 || !IsListedBinaryFormat(format))
        return false;
    GetGlesExtensions().programBinary(program, format, binary.data(), static_cast<int>(binaryLength));
    // A binary the driver does not take leaves the program unlinked.
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    return linked == GL_TRUE;
}

void StoreProgramBinaryGLES20(uint32_t program, const std::string& key)
{
    // Keys are SHA-256 texts: the header holds one in its place.
    if (g_Folder.empty() || !HasProgramBinaryGLES20() || key.size() != kSha256HexLength)
        return;
    GLint length = 0;
    glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH_OES, &length);
    if (length <= 0 || length > kMaxBinaryLength)
        return;
    std::string binary(static_cast<size_t>(length), '\0');
    GLint written = 0;
    GLenum format = 0;
    GetGlesExtensions().getProgramBinary(program, length, &written, &format, binary.data());
    if (written <= 0 || written > length)
        return;
    binary.resize(static_cast<size_t>(written));
    std::string file(kMagic, sizeof(kMagic));
    PutUInt32(file, format);
    PutUInt32(file, static_cast<uint32_t>(binary.size()));
    file += key;
    file += Sha256Hex(binary);
    file += binary;
    if (!MakeDirectoryPath(g_Folder))
        return;
    // What stores killed before their rename left behind would stay for good:
    // no program file's name ever leads to it.
    RemoveStaleSaveFilesInFolder(g_Folder, kFileExtension);
    // Readers see the old file or the new one whole; anything but a regular
    // file at the path (a folder, a FIFO, a device) is left as it is.
    if (ReplaceFileAtomically(ProgramBinaryPathGLES20(key), file, nullptr))
        RemoveOldestPrograms();
}

} // namespace Velto

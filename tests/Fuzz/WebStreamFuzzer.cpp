// libFuzzer target: treats arbitrary bytes as a downloaded web stream. The
// header parser and the directory reader see the raw bytes; then the whole
// download goes through a stream's decompression thread into memory blocks
// and the main-thread update reads its directory. Bad bytes must end in one of
// the stream's error messages, never in a crash or a hang.
#include "Runtime/Serialize/CompressedFileStreamMemory.h"
#include "Runtime/Serialize/WebStream.h"
#include "Runtime/Serialize/WebStreamHeader.h"
#include "Runtime/Utilities/LogAssert.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

// Larger announced sizes are valid input but only make the run slow: LZMA
// expands a few kilobytes into hundreds of megabytes.
constexpr uint32_t kMaxFuzzedUnpackedSize = 1u << 24;

uint32_t AnnouncedSize(const uint8_t* body, size_t length)
{
    if (length < Velto::kWebStreamBodyPrefixSize)
        return 0;
    return uint32_t(body[5]) | (uint32_t(body[6]) << 8) | (uint32_t(body[7]) << 16) | (uint32_t(body[8]) << 24);
}

void RunStream(const uint8_t* data, size_t size)
{
    Velto::WebStream* const stream = Velto::StartWebStreamThread(nullptr, 0);
    stream->Retain();
    // Two deliveries, so that a partial chunk waits for the last one.
    const size_t split = size / 2;
    stream->FeedData(data, split, false);
    stream->FeedData(data + split, size - split, true);
    while (!stream->IsFinished() && stream->GetError() == nullptr)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    Velto::UpdateWebStreams();
    (void)stream->GetLevelsReady();
    stream->Release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        // Reports of refused streams would drown the fuzzer's own output.
        Velto::SetConsoleStreamOverride(std::fopen("/dev/null", "w"));
        return true;
    }();
    (void)quiet;

    std::vector<Velto::WebStreamDirectoryEntry> entries;
    (void)Velto::ReadWebStreamDirectory(data, data + size, static_cast<uint32_t>(size), entries);

    Velto::WebStreamHeader header;
    if (Velto::ParseWebStreamHeader(data, data + size, header) == Velto::kWebStreamHeaderComplete &&
        header.headerSize <= size &&
        AnnouncedSize(data + header.headerSize, size - header.headerSize) > kMaxFuzzedUnpackedSize)
        return 0;
    RunStream(data, size);
    return 0;
}

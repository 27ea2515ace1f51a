// Unpacking a 16 MB web stream through the chunked reader (128 KB input
// chunks on the decompression thread, 256 KB output pieces copied into memory
// blocks) against one raw liblzma decode of the same body into one buffer.
// Goal: the chunked reader within 1.2x of the single decode.
#include "Runtime/Serialize/CompressedFileStreamMemory.h"
#include "Runtime/Serialize/WebStream.h"
#include "Runtime/Serialize/WebStreamHeader.h"
#include "WebStreamPacker.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include <lzma.h>

namespace {

constexpr size_t kUnpackedSize = 16u << 20;

// Game data compresses somewhat: runs of repeated records between noise.
const std::vector<uint8_t>& PackedStream()
{
    static const std::vector<uint8_t> packed = [] {
        std::mt19937 random(7);
        Velto::WebStreamPackSource source;
        Velto::WebStreamFile file{"level0", std::vector<uint8_t>(kUnpackedSize)};
        for (size_t i = 0; i < file.bytes.size(); ++i)
            file.bytes[i] = (i / 4096) % 2 == 0 ? static_cast<uint8_t>(random()) : static_cast<uint8_t>(i / 64);
        source.files.push_back(std::move(file));
        source.levelFileCounts = {1};
        std::vector<uint8_t> bytes;
        std::string error;
        if (!Velto::PackWebStream(source, bytes, error))
            std::abort();
        return bytes;
    }();
    return packed;
}

void BM_ChunkedWebStreamReader(benchmark::State& state)
{
    const std::vector<uint8_t>& packed = PackedStream();
    for (auto _ : state) {
        Velto::WebStream* const stream = Velto::StartWebStreamThread(nullptr, 0);
        stream->Retain();
        stream->FeedData(packed.data(), packed.size(), true);
        while (!stream->IsFinished() && stream->GetError() == nullptr)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (stream->GetError() != nullptr)
            state.SkipWithError(stream->GetError());
        stream->Release();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kUnpackedSize));
}
BENCHMARK(BM_ChunkedWebStreamReader)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same decoding and block storage without the stream's thread: the body
// fed in 128 KB chunks on the calling thread. Shows what the thread hand-over costs.
void BM_ChunkedDecodeOnCallingThread(benchmark::State& state)
{
    const std::vector<uint8_t>& packed = PackedStream();
    Velto::WebStreamHeader header;
    Velto::ParseWebStreamHeader(packed.data(), packed.data() + packed.size(), header);
    for (auto _ : state) {
        Velto::CompressedFileStreamMemory storage;
        for (size_t offset = header.headerSize; offset < packed.size(); offset += Velto::WebStream::kChunkSize)
            storage.Feed(packed.data() + offset, std::min<size_t>(Velto::WebStream::kChunkSize, packed.size() - offset));
        if (storage.GetError() != nullptr || storage.GetDecompressed() != storage.GetUnpackedSize())
            state.SkipWithError("the body did not decode");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kUnpackedSize));
}
BENCHMARK(BM_ChunkedDecodeOnCallingThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SingleRawLzmaDecode(benchmark::State& state)
{
    const std::vector<uint8_t>& packed = PackedStream();
    Velto::WebStreamHeader header;
    Velto::ParseWebStreamHeader(packed.data(), packed.data() + packed.size(), header);
    const uint8_t* const body = packed.data() + header.headerSize;
    const size_t bodySize = packed.size() - header.headerSize;
    // The directory comes before the file: the announced size is a little more than 16 MB.
    const size_t unpackedSize = size_t(body[5]) | (size_t(body[6]) << 8) | (size_t(body[7]) << 16) |
                                (size_t(body[8]) << 24);
    for (auto _ : state) {
        // Fresh memory, as the reader's blocks are.
        const std::unique_ptr<uint8_t[]> output(new uint8_t[unpackedSize]);
        lzma_filter filter = {LZMA_FILTER_LZMA1, nullptr};
        if (lzma_properties_decode(&filter, nullptr, body, 5) != LZMA_OK) {
            state.SkipWithError("the properties did not decode");
            break;
        }
        const lzma_filter filters[] = {filter, {LZMA_VLI_UNKNOWN, nullptr}};
        lzma_stream stream = LZMA_STREAM_INIT;
        const lzma_ret started = lzma_raw_decoder(&stream, filters);
        std::free(filter.options);
        if (started != LZMA_OK) {
            state.SkipWithError("the decoder did not start");
            break;
        }
        stream.next_in = body + Velto::kWebStreamBodyPrefixSize;
        stream.avail_in = bodySize - Velto::kWebStreamBodyPrefixSize;
        stream.next_out = output.get();
        stream.avail_out = unpackedSize;
        if (lzma_code(&stream, LZMA_FINISH) != LZMA_STREAM_END)
            state.SkipWithError("the body did not decode");
        lzma_end(&stream);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kUnpackedSize));
}
BENCHMARK(BM_SingleRawLzmaDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

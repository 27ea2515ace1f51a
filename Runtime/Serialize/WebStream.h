#pragma once
#include "Runtime/Serialize/WebStreamHeader.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

namespace Velto {

class CompressedFileStream;

// A download that carries a compressed web stream, unpacked while it arrives.
// The download's receiving thread hands over every byte with FeedData; the
// stream's own decompression thread parses the header, decodes the body and
// passes the output to its storage (memory blocks, or the download cache when
// the download asked for caching); the main thread counts the levels whose
// bytes are complete once per player-loop pass (UpdateWebStreams).
// Created by StartWebStreamThread, destroyed by the last Release.
class WebStream {
public:
    // Input is handed to the decoder in chunks of this size; until the last
    // byte has arrived only full chunks are decoded.
    static constexpr int32_t kChunkSize = 0x20000;

    // Any thread: copies the bytes into the chunk list, in order. With last
    // set, all data has been received.
    void FeedData(const uint8_t* bytes, size_t length, bool last);

    // Main thread, under the web-stream list mutex. The last Release stops
    // and joins the decompression thread and frees the stream.
    void Retain();
    void Release();

    // Main thread, once per pass (through UpdateWebStreams).
    void Update();

    // The leading levels whose bytes are complete and usable. Main thread.
    int32_t GetLevelsReady() const { return m_LevelsReady; }
    // Levels ready has reached the header's levels-before-ready count. Main thread.
    bool IsReady() const { return m_Ready; }
    // Any thread.
    bool IsHeaderParsed() const { return m_HeaderParsed.load(std::memory_order_acquire); }
    bool IsFinished() const { return m_Finished.load(std::memory_order_acquire); }
    const char* GetError() const { return m_Error.load(std::memory_order_acquire); }
    int32_t GetBodyBytesFed() const { return m_BodyBytesFed.load(std::memory_order_acquire); }
    // Valid once the header is parsed.
    const WebStreamHeader& GetHeader() const { return m_Header; }
    CompressedFileStream& GetStorage() { return *m_Storage; }
    Thread& GetThread() { return m_Thread; }

private:
    friend WebStream* StartWebStreamThread(const char* cacheURL, int32_t version);
    friend void UpdateWebStreams();

    struct Chunk {
        int32_t length = 0;
        uint8_t* data = nullptr;
    };

    explicit WebStream(std::unique_ptr<CompressedFileStream> storage);
    ~WebStream();

    static void* DecompressionThread(void* stream);
    void RunDecompression();
    // Takes the next chunk the decoder may have; false when there is none yet.
    bool TakeChunk(Chunk& outChunk, bool allReceived);
    bool ParseHeaderFromChunk(Chunk& chunk, int32_t& outOffset);
    void FinishDecompression();
    void Unlink();

    int32_t m_LevelsReady = 0;
    int32_t m_ReferenceCount = 0;
    std::atomic<int32_t> m_BodyBytesFed{0};
    bool m_Ready = false;
    std::atomic<bool> m_HeaderParsed{false};
    std::atomic<bool> m_StopRequested{false};
    std::atomic<bool> m_AllDataReceived{false};
    std::atomic<bool> m_Finished{false};
    std::atomic<const char*> m_Error{nullptr};
    WebStreamHeader m_Header;
    Thread m_Thread;
    bool m_Linked = false;
    std::unique_ptr<CompressedFileStream> m_Storage;
    std::deque<Chunk> m_Chunks;
    Mutex m_ChunkMutex;
    // Posted whenever a chunk is added, the last byte arrives or a stop is
    // requested; the decompression thread waits on it when it has nothing to do.
    Semaphore m_Wakeup;
};

// Starts a stream and its decompression thread and adds it to the list of
// active streams. With a cache URL, the unpacked files go into the download
// cache under that URL and version; otherwise into memory blocks. The
// reference count starts at 0: the caller retains it.
WebStream* StartWebStreamThread(const char* cacheURL, int32_t version);

// Main thread, once per player-loop pass: updates every active stream.
void UpdateWebStreams();

} // namespace Velto

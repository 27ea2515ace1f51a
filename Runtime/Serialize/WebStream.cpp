/*
 * Unpacks a web stream download across three threads. FeedData packs incoming bytes into pooled
 * chunk buffers, and the stream's own thread takes the chunks in order. That thread parses the
 * header from the first chunk and feeds the rest to the storage. On the main thread, Update counts
 * the levels whose bytes are decompressed. The threads meet through m_ChunkMutex, the m_Wakeup
 * semaphore and atomic flags; the global list mutex also guards every reference count, and a
 * stream leaves the list once all its levels are ready.
 */
#include "Runtime/Serialize/WebStream.h"

#include "Runtime/Serialize/CachingManager.h"
#include "Runtime/Serialize/CompressedFileStreamDiskCache.h"
#include "Runtime/Serialize/CompressedFileStreamMemory.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <vector>

namespace Velto {

namespace {

// ---- Chunk buffers ----

// Free chunk buffers, most recently returned last; at most kMaxPooledChunks are kept.
struct ChunkPool {
    // Buffers returned beyond this count are freed instead of kept.
    static constexpr size_t kMaxPooledChunks = 4;

    ~ChunkPool()
    {
        for (uint8_t* buffer : buffers)
            delete[] buffer;
    }

    Mutex mutex;
    std::vector<uint8_t*> buffers;
};

// A function-local static, so the pool is built on first use and its destructor frees pooled
// buffers at exit.
ChunkPool& GetChunkPool()
{
    static ChunkPool pool;
    return pool;
}

uint8_t* GetChunkBuffer()
{
    ChunkPool& pool = GetChunkPool();
    {
        Mutex::AutoLock lock(pool.mutex);
        if (!pool.buffers.empty()) {
            uint8_t* const buffer = pool.buffers.back();
            pool.buffers.pop_back();
            return buffer;
        }
    }
    // Allocation happens outside the lock; an empty pool only costs a fresh buffer.
    return new uint8_t[WebStream::kChunkSize];
}

void ReleaseChunkBuffer(uint8_t* buffer)
{
    ChunkPool& pool = GetChunkPool();
    {
        Mutex::AutoLock lock(pool.mutex);
        if (pool.buffers.size() < ChunkPool::kMaxPooledChunks) {
            pool.buffers.push_back(buffer);
            return;
        }
    }
    delete[] buffer;
}

// ---- The list of active streams ----

// Guards the list and every stream's reference count.
struct WebStreamList {
    Mutex mutex;
    std::list<WebStream*> streams;
};

WebStreamList& GetWebStreamList()
{
    static WebStreamList list;
    return list;
}

// Without a caches folder a cached download stays in memory.
std::unique_ptr<CompressedFileStream> CreateWebStreamStorage(const char* cacheURL, int32_t version)
{
    // The disk cache is used only with both a cache URL and an available cache.
    if (cacheURL != nullptr && IsDownloadCacheAvailable())
        return std::make_unique<CompressedFileStreamDiskCache>(cacheURL, version);
    return std::make_unique<CompressedFileStreamMemory>();
}

} // namespace

// ---- Lifetime ----

WebStream::WebStream(std::unique_ptr<CompressedFileStream> storage) : m_Storage(std::move(storage)) {}

// The stop flag and the post wake the thread even while it waits. The join must come before the
// storage is reset because the thread feeds it, and buffers are returned only once no thread can
// take chunks.
WebStream::~WebStream()
{
    m_StopRequested.store(true, std::memory_order_release);
    m_Wakeup.Post();
    m_Thread.WaitForExit();
    m_Storage.reset();
    for (const Chunk& chunk : m_Chunks)
        ReleaseChunkBuffer(chunk.data);
    Unlink();
}

WebStream* StartWebStreamThread(const char* cacheURL, int32_t version)
{
    WebStream* const stream = new WebStream(CreateWebStreamStorage(cacheURL, version));
    stream->m_Thread.SetPriority(kNormalPriority);
    // The thread runs before the stream is listed; the reference count is still 0.
    stream->m_Thread.Run(&WebStream::DecompressionThread, stream, 0, -1);
    WebStreamList& list = GetWebStreamList();
    Mutex::AutoLock lock(list.mutex);
    list.streams.push_back(stream);
    // m_Linked lets Unlink run from both Update and the destructor and remove the stream only
    // once.
    stream->m_Linked = true;
    return stream;
}

void WebStream::Retain()
{
    Mutex::AutoLock lock(GetWebStreamList().mutex);
    ++m_ReferenceCount;
}

void WebStream::Release()
{
    Mutex::AutoLock lock(GetWebStreamList().mutex);
    // The count starts at 0, so a Release without a prior Retain deletes the stream.
    if (--m_ReferenceCount <= 0)
        delete this;
}

void WebStream::Unlink()
{
    WebStreamList& list = GetWebStreamList();
    Mutex::AutoLock lock(list.mutex);
    if (m_Linked)
        list.streams.remove(this);
    m_Linked = false;
}

// ---- Receiving ----

void WebStream::FeedData(const uint8_t* bytes, size_t length, bool last)
{
    while (length > 0) {
        Chunk chunk;
        {
            Mutex::AutoLock lock(m_ChunkMutex);
            // Only the newest chunk can be partly filled. It is removed while it is filled outside
            // the lock, so the decoder never takes it half-written.
            if (!m_Chunks.empty() && m_Chunks.back().length < kChunkSize) {
                chunk = m_Chunks.back();
                m_Chunks.pop_back();
            }
        }
        if (chunk.data == nullptr)
            chunk.data = GetChunkBuffer();
        // With kChunkSize - 100 bytes already in the last chunk and 300 arriving, 100 fill it and
        // the next pass starts a new chunk with the other 200.
        const size_t piece = std::min(length, static_cast<size_t>(kChunkSize - chunk.length));
        std::memcpy(chunk.data + chunk.length, bytes, piece);
        chunk.length += static_cast<int32_t>(piece);
        bytes += piece;
        length -= piece;
        {
            Mutex::AutoLock lock(m_ChunkMutex);
            m_Chunks.push_back(chunk);
        }
        // Only full chunks wake the decoder, which ignores partial ones until the last byte.
        if (chunk.length == kChunkSize)
            m_Wakeup.Post();
    }
    if (last) {
        // The flag is stored before the post, so the woken thread sees it.
        m_AllDataReceived.store(true, std::memory_order_release);
        m_Wakeup.Post();
    }
}

// ---- Decompression thread ----

void* WebStream::DecompressionThread(void* stream)
{
    static_cast<WebStream*>(stream)->RunDecompression();
    return nullptr;
}

void WebStream::RunDecompression()
{
    while (!m_StopRequested.load(std::memory_order_acquire)) {
        // Read before TakeChunk. FeedData pushes every chunk before setting the flag, so an empty
        // list seen after reading true really means the end.
        const bool allReceived = m_AllDataReceived.load(std::memory_order_acquire);
        Chunk chunk;
        if (!TakeChunk(chunk, allReceived)) {
            if (allReceived) {
                FinishDecompression();
                return;
            }
            // The semaphore counts posts, so one made between TakeChunk and Wait still wakes the
            // thread.
            m_Wakeup.Wait();
            continue;
        }
        int32_t offset = 0;
        // The whole header must lie in the first chunk handed over. The body then starts
        // headerSize bytes into it, and a failed parse ends the thread with the header error set.
        if (!m_HeaderParsed.load(std::memory_order_relaxed) && !ParseHeaderFromChunk(chunk, offset)) {
            ReleaseChunkBuffer(chunk.data);
            return;
        }
        m_Storage->Feed(chunk.data + offset, static_cast<size_t>(chunk.length - offset));
        ReleaseChunkBuffer(chunk.data);
        // A storage error stops decoding, and the failing chunk is not counted in the body bytes
        // fed.
        if (const char* const error = m_Storage->GetError()) {
            m_Error.store(error, std::memory_order_release);
            return;
        }
        // Only body bytes are counted; the header's bytes in the first chunk are left out.
        m_BodyBytesFed.fetch_add(chunk.length - offset, std::memory_order_release);
    }
}

bool WebStream::TakeChunk(Chunk& outChunk, bool allReceived)
{
    Mutex::AutoLock lock(m_ChunkMutex);
    if (m_Chunks.empty())
        return false;
    // Until the last byte has arrived the decoder only gets full chunks.
    if (m_Chunks.front().length < kChunkSize && !allReceived)
        return false;
    outChunk = m_Chunks.front();
    m_Chunks.pop_front();
    return true;
}

bool WebStream::ParseHeaderFromChunk(Chunk& chunk, int32_t& outOffset)
{
    if (ParseWebStreamHeader(chunk.data, chunk.data + chunk.length, m_Header) != kWebStreamHeaderComplete) {
        m_Error.store(kWebStreamErrorHeader, std::memory_order_release);
        return false;
    }
    m_HeaderParsed.store(true, std::memory_order_release);
    outOffset = static_cast<int32_t>(m_Header.headerSize);
    return true;
}

void WebStream::FinishDecompression()
{
    const char* error = nullptr;
    // Success needs a parsed header, a ready decoder and exactly the unpacked size decompressed;
    // only then is the storage finished.
    if (!m_HeaderParsed.load(std::memory_order_relaxed))
        error = kWebStreamErrorHeader;
    else if (!m_Storage->IsDecoderReady())
        error = kWebStreamErrorProperties;
    else if (m_Storage->GetDecompressed() == m_Storage->GetUnpackedSize()) {
        m_Storage->Finish();
        error = m_Storage->GetError();
    } else
        error = kWebStreamErrorFileLength;
    // An earlier error is kept. m_Finished is set in every case, so observers see the end.
    if (error != nullptr && GetError() == nullptr)
        m_Error.store(error, std::memory_order_release);
    m_Finished.store(true, std::memory_order_release);
}

// ---- Main thread ----

void WebStream::Update()
{
    if (GetError() != nullptr || !IsHeaderParsed())
        return;
    const std::vector<WebStreamLevel>& levels = m_Header.levels;
    const uint32_t decompressed = m_Storage->GetDecompressed();
    // Levels become ready in order, counting on from the current number. With level ends 100, 250
    // and 400 and 300 bytes decompressed, the count goes from 0 to 2.
    int32_t count = m_LevelsReady;
    while (count < static_cast<int32_t>(levels.size()) && levels[static_cast<size_t>(count)].levelEnd <= decompressed)
        ++count;
    if (count <= m_LevelsReady)
        return;
    // In memory, new levels count only once the directory can be read; with the disk cache, only
    // after decompression has finished.
    if (!m_Storage->IsCachedToDisk()) {
        if (!static_cast<CompressedFileStreamMemory&>(*m_Storage).ReadDirectoryIfAvailable()) {
            // Once the bytes that must hold the directory have all arrived it
            // will never become readable.
            if (decompressed >= std::min(kWebStreamMemoryDirectoryLimit, m_Storage->GetUnpackedSize()))
                m_Error.store(kWebStreamErrorDirectory, std::memory_order_release);
            return;
        }
        m_LevelsReady = count;
    } else if (IsFinished()) {
        m_LevelsReady = count;
    }
    m_Ready = m_LevelsReady >= static_cast<int32_t>(m_Header.levelsBeforeReady);
    // With every level ready, the stream leaves the list and is no longer updated.
    if (m_LevelsReady == static_cast<int32_t>(levels.size()))
        Unlink();
}

void UpdateWebStreams()
{
    WebStreamList& list = GetWebStreamList();
    Mutex::AutoLock lock(list.mutex);
    for (auto it = list.streams.begin(); it != list.streams.end();) {
        // The iterator is advanced first because Update can remove the current element.
        WebStream* const stream = *it++;   // Update may unlink the stream
        stream->Update();
    }
}

} // namespace Velto

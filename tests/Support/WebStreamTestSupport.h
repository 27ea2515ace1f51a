#pragma once
#include "Runtime/Serialize/WebStream.h"
#include "Runtime/Serialize/WebStreamHeader.h"
#include "WebStreamPacker.h"

#include <chrono>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

namespace Velto::Testing {

// Bytes that LZMA cannot shrink, so that the packed body has as many chunks as
// the data has bytes.
inline std::vector<uint8_t> IncompressibleBytes(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& byte : bytes)
        byte = static_cast<uint8_t>(random());
    return bytes;
}

// Waits for a decompression thread to reach a state; false after 20 s.
template<class Predicate>
bool WaitFor(Predicate predicate)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A stream's finish or failure.
inline bool WaitForEnd(const WebStream& stream)
{
    return WaitFor([&] { return stream.IsFinished() || stream.GetError() != nullptr; });
}

// Holds the one reference of a stream started for a test.
class ScopedWebStream {
public:
    explicit ScopedWebStream(const char* cacheURL = nullptr, int32_t version = 0)
        : m_Stream(StartWebStreamThread(cacheURL, version))
    {
        m_Stream->Retain();
    }
    ~ScopedWebStream() { m_Stream->Release(); }
    ScopedWebStream(const ScopedWebStream&) = delete;
    ScopedWebStream& operator=(const ScopedWebStream&) = delete;

    WebStream& operator*() const { return *m_Stream; }
    WebStream* operator->() const { return m_Stream; }

private:
    WebStream* m_Stream;
};

} // namespace Velto::Testing

#pragma once
#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkPeer.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <thread>
#include <vector>

// Helpers of the network tests that script a raw peer against a manager.
namespace Velto::Testing {

// A message of the identifier byte and 32-bit integers in network byte order.
inline std::vector<uint8_t> Int32Message(uint8_t identifier, std::initializer_list<int32_t> values)
{
    BitStream stream;
    stream.WriteUInt8(identifier);
    for (const int32_t value : values)
        stream.WriteInt32(value);
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

// Runs the manager's per-frame update until until() holds or the deadline passes.
inline bool PumpManagerUntil(NetworkManager& manager, const std::function<bool()>& until, uint32_t deadlineMs = 5000)
{
    const uint64_t end = NetworkPeer::GetTime() + deadlineMs;
    while (true) {
        manager.NetworkUpdate();
        if (until())
            return true;
        if (NetworkPeer::GetTime() >= end)
            return false;
        std::this_thread::yield();
    }
}

} // namespace Velto::Testing

/*
 * Helpers the networking code shares: delivering notifications to game objects, formatting and
 * parsing addresses, listing this machine's IPv4 addresses, and measuring pings. Notifications go
 * through a replaceable delivery function, and pings go through a replaceable socket maker, so
 * tests can swap either one. A ping runs on its own thread. PingThreadMain takes a PingTime record
 * that holds a reference, marks it pending, measures one ICMP echo with MeasurePing through a
 * PingSocket, stores the result under the record's lock, then releases its reference. Meanwhile
 * the main thread polls GetTime and IsDone until it releases its own reference.
 */
#include "Runtime/Network/NetworkUtility.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/NetworkPeer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PlatformServices.h"
#include "Runtime/Utilities/Word.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace Velto {

namespace {

// The file's delivery function. SetNetworkMessageDelivery is its only writer and never stores
// null, so the senders below call it unchecked.
NetworkMessageDelivery g_Delivery = &SendMessageToAllActiveGameObjects;

} // namespace

void SetNetworkMessageDelivery(NetworkMessageDelivery delivery)
{
    g_Delivery = delivery != nullptr ? delivery : &SendMessageToAllActiveGameObjects;
}

void SendNetworkMessageToAll(const MessageIdentifier& message, int32_t value)
{
    // The value travels as the message's int argument; the overload below sends a default
    // MessageData that carries none.
    MessageData data = MessageData::FromInt(value);
    g_Delivery(message, data);
}

void SendNetworkMessageToAll(const MessageIdentifier& message)
{
    MessageData data;
    g_Delivery(message, data);
}

BitStream StreamOnParameters(const RPCParameters& parameters)
{
    // The parameter length is in bits and is rounded up to whole bytes: 9 bits give (9 + 7) / 8 =
    // 2 bytes, and 16 bits also give 2.
    return BitStream(parameters.data, (static_cast<size_t>(parameters.bitLength) + 7) / 8, false);
}

double RealTimeSinceStartup()
{
    // Falls back to the time manager's clock so the networking timers still advance while no time
    // manager exists.
    if (const TimeManager* time = GetTimeManager())
        return time->RealtimeSinceStartup();
    return GetTimeManagerClock().GetElapsedRealTime();
}

std::string HostToString(uint32_t host)
{
    return FormatString("%u.%u.%u.%u", host >> 24, (host >> 16) & 0xFFu, (host >> 8) & 0xFFu, host & 0xFFu);
}

bool IsDottedIPv4(const std::string& text, uint32_t& outHost)
{
    in_addr address {};
    // inet_pton answers 1 only for a complete dotted IPv4 address, so a host name is refused here
    // rather than resolved.
    if (inet_pton(AF_INET, text.c_str(), &address) != 1)
        return false;
    // inet_pton leaves the address in network byte order; ntohl turns it into the host order that
    // SystemAddress uses.
    outHost = ntohl(address.s_addr);
    return true;
}

std::string AddressToString(const SystemAddress& address)
{
    return HostToString(address.host) + FormatString(":%u", address.port);
}

bool SplitHostAndPort(const std::string& text, std::string& outHost, int& outPort)
{
    const size_t colon = text.rfind(':');
    // Refuses text with no colon, an empty host (colon first), an empty port, and a port of more
    // than five characters. For "h:123456" the size is 8 and the colon is at 1, and 8 - 1 = 7 > 6.
    // The five-character cap also keeps the sum below at most 99999, so it cannot overflow int.
    if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size() || text.size() - colon > 6)
        return false;
    int port = 0;
    // Only digits are accepted, so a sign or a space fails; "h:080" parses as port 80.
    for (size_t i = colon + 1; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        port = port * 10 + (text[i] - '0');
    }
    // Port 0 and values such as 70000 fail, and the outputs are written only on success.
    if (port < 1 || port > 0xFFFF)
        return false;
    outHost = text.substr(0, colon);
    outPort = port;
    return true;
}

// ---- Interface addresses ----

int GetInterfaceAddresses(InterfaceAddressBuffer& outAddresses)
{
    std::vector<NetworkInterfaceAddress> interfaces;
    if (!GetPlatformServices().ListNetworkInterfaces(interfaces)) {
        // errno is saved first, because the memset and the log call may change it.
        const int error = errno;
        // A failure still leaves an all-empty buffer and a count of 0.
        std::memset(outAddresses, 0, sizeof(outAddresses));
        VELTO_ERROR("Error getting interface addresses: %s", std::strerror(error));
        return 0;
    }
    return GetInterfaceAddresses(interfaces, outAddresses);
}

int GetInterfaceAddresses(std::span<const NetworkInterfaceAddress> interfaces, InterfaceAddressBuffer& outAddresses)
{
    // Zeroing makes every unused slot an empty string, so callers can read all ten slots.
    std::memset(outAddresses, 0, sizeof(outAddresses));
    int count = 0;
    for (const NetworkInterfaceAddress& entry : interfaces) {
        // Qualifying entries past the tenth are dropped.
        if (count == kMaxInterfaceAddresses)
            break;
        // Only IPv4 entries whose interface is up are counted.
        if (entry.family != AF_INET || (entry.flags & IFF_UP) == 0)
            continue;
        // Writes into the next free slot. A skipped entry does not advance count, so the next
        // entry reuses the same slot.
        char* const slot = outAddresses[count];
        in_addr address {};
        address.s_addr = htonl(entry.ipv4);
        if (inet_ntop(AF_INET, &address, slot, kInterfaceAddressSize) == nullptr) {
            ConsolePrintf("%s: inet_ntop failed!\n", entry.name.c_str());
            // The slot is cleared so a skipped entry leaves no text behind when no later entry
            // overwrites it.
            std::memset(slot, 0, kInterfaceAddressSize);
            continue;
        }
        // The loopback address is dropped by comparing the formatted text.
        if (std::strcmp(slot, "127.0.0.1") == 0) {
            std::memset(slot, 0, kInterfaceAddressSize);
            continue;
        }
        ++count;
    }
    return count;
}

// ---- Ping ----

uint16_t InternetChecksum(const uint8_t* data, size_t size)
{
    uint32_t sum = 0;
    size_t index = 0;
    // Adds whole 16-bit words as they lie in memory into a 32-bit total, which keeps the carries
    // for folding.
    for (; index + 1 < size; index += 2) {
        uint16_t word = 0;
        std::memcpy(&word, data + index, 2);
        sum += word;
    }
    // An odd length leaves one byte, which is added as a word whose other byte is zero.
    if (index < size) {
        uint16_t word = 0;
        std::memcpy(&word, data + index, 1);   // the odd byte in the word's first byte
        sum += word;
    }
    // Folds twice because the first fold can carry again. For example, 0x2FFFE folds to 0x2 +
    // 0xFFFE = 0x10000, and the next line adds that carry back, leaving low half 0x0001 before the
    // inversion.
    sum = (sum >> 16) + (sum & 0xFFFFu);
    sum += sum >> 16;
    return static_cast<uint16_t>(~sum);
}

void BuildPingRequest(uint8_t (&outPacket)[kPingPacketSize])
{
    std::memset(outPacket, 0, kPingPacketSize);
    // Type 8 goes in the first byte; the code byte and the checksum field stay zero from the
    // memset.
    outPacket[0] = 8;   // echo request, code 0
    // Bytes 8 through 62 become 'X' (64 - 9 = 55 of them), and the last byte stays zero.
    std::memset(outPacket + 8, 'X', kPingPacketSize - 9);
    // The checksum is computed while its field is still zero, then stored in the same machine byte
    // order the sum used, so summing the finished packet gives 0.
    const uint16_t checksum = InternetChecksum(outPacket, kPingPacketSize);
    std::memcpy(outPacket + 2, &checksum, 2);
}

PingTime* PingTime::Create(const std::string& address)
{
    // The record starts with one reference, which belongs to the caller.
    return new PingTime(address);
}

void PingTime::Retain()
{
    // The count is changed under the lock because the main thread and the ping thread both hold
    // references.
    Mutex::AutoLock lock(m_Mutex);
    ++m_ReferenceCount;
}

void PingTime::Release()
{
    // The lock is let go before the record (and its mutex) is freed.
    int32_t remaining = 0;
    {
        Mutex::AutoLock lock(m_Mutex);
        remaining = --m_ReferenceCount;
    }
    if (remaining == 0)
        delete this;
}

int32_t PingTime::GetTime() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Time;
}

bool PingTime::IsDone() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Done;
}

std::string PingTime::GetAddress() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Address;
}

void PingTime::SetResult(int32_t time, bool done)
{
    Mutex::AutoLock lock(m_Mutex);
    m_Time = time;
    m_Done = done;
}

namespace {

class SystemPingSocket final : public PingSocket {
public:
    ~SystemPingSocket() override
    {
        if (m_Socket >= 0)
            close(m_Socket);
    }
    bool Open() override
    {
        // Open answers false when the system refuses the socket, and MeasurePing then logs errno.
        m_Socket = socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
        return m_Socket >= 0;
    }
    bool SetReceiveTimeout(uint32_t milliseconds) override
    {
        timeval timeout {};
        // The milliseconds split into seconds and microseconds: 1500 gives 1 s and 500000 µs.
        timeout.tv_sec = milliseconds / 1000;
        timeout.tv_usec = static_cast<suseconds_t>((milliseconds % 1000) * 1000);
        return setsockopt(m_Socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout)) == 0;
    }
    bool Connect(uint32_t host) override
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        // Connecting the datagram socket fixes its peer, so Send and Receive need no address.
        address.sin_addr.s_addr = htonl(host);
        return connect(m_Socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    }
    long Send(const uint8_t* data, size_t size) override { return send(m_Socket, data, size, 0); }
    long Receive(uint8_t* buffer, size_t size) override { return recv(m_Socket, buffer, size, 0); }
    bool Close() override
    {
        // The member is reset before closing so the destructor does not close the same descriptor
        // again.
        const int socket = m_Socket;
        m_Socket = -1;
        return close(socket) == 0;
    }

private:
    int m_Socket = -1;
};

// Never null, because SetPingSocketFactory substitutes the system maker for null.
PingSocketFactory g_PingSocketFactory = &CreateSystemPingSocket;

void LogSystemError(const char* what)
{
    // errno is saved first, because the log call may change it.
    const int error = errno;
    VELTO_ERROR("%s: %s", what, std::strerror(error));
}

// Sends one ICMP echo request to the address and waits up to a second for
// the reply: outTime becomes the round trip in milliseconds, and is left as
// it was when no reply came (the record is then done without a time). False
// when the record is to stay not done: the socket failed, or the reply was
// empty.
bool MeasurePing(const std::string& address, int32_t& outTime)
{
    // Each ping gets a fresh socket, owned here for the length of the measurement.
    std::unique_ptr<PingSocket> socket = g_PingSocketFactory();
    if (!socket->Open()) {
        LogSystemError("Ping: Error creating socket");
        return false;
    }
    // A text that is not a dotted address is reported as a connect error, the same as a refused
    // connect.
    uint32_t host = 0;
    const char* failure = nullptr;
    if (!socket->SetReceiveTimeout(1000))
        failure = "Ping: Error setting socket options";
    else if (!IsDottedIPv4(address, host) || !socket->Connect(host))
        failure = "Ping: Error during connect";
    if (failure == nullptr) {
        uint8_t packet[kPingPacketSize];
        BuildPingRequest(packet);
        // The clock is read just before sending; subtracting it after the reply gives the round
        // trip stored in outTime.
        const uint64_t start = NetworkPeer::GetTime();
        if (socket->Send(packet, sizeof(packet)) != static_cast<long>(sizeof(packet))) {
            failure = "Ping: Error sending ICMP packet";
        } else {
            const long received = socket->Receive(packet, sizeof(packet));
            // A negative count, which includes the one-second time-out, is logged but still
            // returns true. The record then becomes done with time -1.
            if (received < 0) {
                VELTO_ERROR("Ping: Error receiving ICMP packet response. Possibly a timeout.");
            } else if (received == 0) {
                ConsolePrintf("Ping: Nothing to receive\n");
                socket->Close();
                return false;
            } else {
                // The round trip is measured from the send to the arrival of any non-empty reply.
                outTime = static_cast<int32_t>(NetworkPeer::GetTime() - start);
            }
        }
    }
    if (failure != nullptr) {
        LogSystemError(failure);
        socket->Close();
        return false;
    }
    // A close failure is only logged; the measured result stands.
    if (!socket->Close())
        LogSystemError("Ping: Error closing socket");
    return true;
}

} // namespace

std::unique_ptr<PingSocket> CreateSystemPingSocket()
{
    return std::make_unique<SystemPingSocket>();
}

void SetPingSocketFactory(PingSocketFactory factory)
{
    // Null restores the system socket, so a test can undo its maker.
    g_PingSocketFactory = factory != nullptr ? factory : &CreateSystemPingSocket;
}

void* PingThreadMain(void* pingTime)
{
    PingTime* const record = static_cast<PingTime*>(pingTime);
    // Marks the record pending with -1 before measuring, so the main thread sees not done while
    // the ping runs.
    record->SetResult(-1, false);
    const std::string address = record->GetAddress();
    if (address.empty()) {
        VELTO_ERROR("No IP present in PingTime structure.");
    } else {
        int32_t time = -1;
        // time starts at -1 and MeasurePing leaves it unchanged on a time-out, so a timed-out ping
        // stores -1 with done true.
        if (MeasurePing(address, time))
            record->SetResult(time, true);
    }
    // The thread's reference is released last; after this the record may already be freed, and the
    // thread does not touch it again.
    record->Release();
    return nullptr;
}

} // namespace Velto

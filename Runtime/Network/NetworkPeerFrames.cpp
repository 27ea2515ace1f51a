/*
 * Builds and parses the peer layer's own frames with BitStream. Each encoder writes the identifier
 * byte and the fields into a local stream, then copies the used bytes into outBytes. Each decoder
 * reads from a stream over the caller's bytes. Most decoders fill a local frame and assign the out
 * parameters only once every read has succeeded. The plain and the proxied RPC frame share one
 * body writer and reader. The ping frame is packed by hand into a fixed array.
 * IsDeliverableRemotePacket uses DecodeRPCFrame to decide which remote packets reach the caller.
 */
#include "Runtime/Network/NetworkPeerFrames.h"

#include "Runtime/Network/BitStream.h"

#include <cstring>

namespace Velto {

namespace {

constexpr uint8_t kPingMagic[8] = {0xFF, 0x00, 'V', 'p', 'i', 'n', 'g', 0x01};

// Replaces outBytes with what was written so far; every writer here writes whole bytes only, so
// nothing is cut off.
void CopyOut(const BitStream& stream, std::vector<uint8_t>& outBytes)
{
    outBytes.assign(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

// A u8 length, then that many bytes.
bool ReadShortString(BitStream& stream, std::string& outText)
{
    uint8_t length = 0;
    // The length is checked against the whole unread bytes before the resize, so a length byte of
    // 200 with 6 bytes left fails without allocating 200 bytes or reading past the end.
    if (!stream.ReadUInt8(length) || length > stream.GetNumberOfUnreadBits() / 8)
        return false;
    outText.resize(length);
    return stream.ReadBytes(outText.data(), length);
}

bool WriteRPCBody(BitStream& stream, const RPCFrame& frame)
{
    // An empty name or one over 255 bytes is refused before anything is written, which keeps the
    // size within its u8 length field.
    if (frame.name.empty() || frame.name.size() > kMaxRPCNameLength)
        return false;
    stream.WriteUInt8(kIDRPC);
    stream.WriteUInt8(static_cast<uint8_t>(frame.name.size()));
    stream.WriteBytes(frame.name.data(), frame.name.size());
    stream.WriteUInt8(frame.hasTimestamp ? 1 : 0);
    if (frame.hasTimestamp)
        stream.WriteUInt64(frame.timestamp);
    stream.WriteUInt32(frame.bitLength);
    // Only whole bytes go out: a bitLength of 9 writes 2 bytes from frame.bits, the unused bits of
    // the last one included, and a bitLength of 0 writes none.
    stream.WriteBytes(frame.bits, (static_cast<size_t>(frame.bitLength) + 7) / 8);
    return true;
}

// Reads an RPC frame from the stream's (byte-aligned) read position; bits
// points into data, the bytes the stream reads.
bool ReadRPCBody(BitStream& stream, const uint8_t* data, RPCFrame& outFrame)
{
    uint8_t id = 0;
    uint8_t hasTimestamp = 0;
    RPCFrame frame;
    // The name must be non-empty, matching the encoder's refusal of an empty name.
    if (!stream.ReadUInt8(id) || id != kIDRPC || !ReadShortString(stream, frame.name) || frame.name.empty())
        return false;
    // Only 0 and 1 are accepted, so a flag byte of 2 makes the frame malformed instead of being
    // read as true.
    if (!stream.ReadUInt8(hasTimestamp) || hasTimestamp > 1)
        return false;
    frame.hasTimestamp = hasTimestamp == 1;
    if (frame.hasTimestamp && !stream.ReadUInt64(frame.timestamp))
        return false;
    if (!stream.ReadUInt32(frame.bitLength))
        return false;
    // A bitLength of 9 needs exactly 2 bytes left; 1 or 3 left both fail, so the frame can carry
    // no trailing bytes.
    const size_t byteCount = (static_cast<size_t>(frame.bitLength) + 7) / 8;
    if (byteCount != stream.GetNumberOfUnreadBits() / 8)   // the bits fill the rest exactly
        return false;
    // The read offset counts bits from the start of data and every earlier field is whole bytes,
    // so dividing by 8 is exact; bits stays valid only while the caller's buffer does.
    frame.bits = data + stream.GetReadOffset() / 8;
    outFrame = std::move(frame);
    return true;
}

} // namespace

// ---- Handshake ----

bool EncodeHandshake(const HandshakeFrame& frame, std::vector<uint8_t>& outBytes)
{
    // Longer passwords are refused so the size fits the u8 length field.
    if (frame.password.size() > kMaxPasswordLength)
        return false;
    BitStream stream;
    stream.WriteUInt8(kIDHandshake);
    stream.WriteUInt16(frame.version);
    stream.WriteUInt8(static_cast<uint8_t>(frame.password.size()));
    stream.WriteBytes(frame.password.data(), frame.password.size());
    stream.WriteUInt64(frame.guid);
    CopyOut(stream, outBytes);
    return true;
}

bool DecodeHandshake(const uint8_t* data, size_t size, HandshakeFrame& outFrame)
{
    BitStream stream(data, size, false);
    uint8_t id = 0;
    HandshakeFrame frame;
    // A password length running past the end fails in ReadShortString, and any byte after the GUID
    // makes the frame invalid.
    if (!stream.ReadUInt8(id) || id != kIDHandshake || !stream.ReadUInt16(frame.version) ||
        !ReadShortString(stream, frame.password) || !stream.ReadUInt64(frame.guid) ||
        stream.GetNumberOfUnreadBits() != 0)
        return false;
    outFrame = std::move(frame);
    return true;
}

void EncodeHandshakeReply(const HandshakeReplyFrame& frame, std::vector<uint8_t>& outBytes)
{
    BitStream stream;
    stream.WriteUInt8(kIDHandshakeReply);
    stream.WriteUInt8(frame.result);
    stream.WriteUInt64(frame.guid);
    CopyOut(stream, outBytes);
}

bool DecodeHandshakeReply(const uint8_t* data, size_t size, HandshakeReplyFrame& outFrame)
{
    BitStream stream(data, size, false);
    uint8_t id = 0;
    HandshakeReplyFrame frame;
    // The reply must be exactly identifier, result and GUID, 10 bytes; shorter or longer input
    // fails.
    if (!stream.ReadUInt8(id) || id != kIDHandshakeReply || !stream.ReadUInt8(frame.result) ||
        !stream.ReadUInt64(frame.guid) || stream.GetNumberOfUnreadBits() != 0)
        return false;
    outFrame = frame;
    return true;
}

// ---- RPC ----

bool EncodeRPCFrame(const RPCFrame& frame, std::vector<uint8_t>& outBytes)
{
    BitStream stream;
    if (!WriteRPCBody(stream, frame))
        return false;
    CopyOut(stream, outBytes);
    return true;
}

bool DecodeRPCFrame(const uint8_t* data, size_t size, RPCFrame& outFrame)
{
    BitStream stream(data, size, false);
    return ReadRPCBody(stream, data, outFrame);
}

bool EncodeProxiedRPCFrame(const SystemAddress& finalTarget, const RPCFrame& frame, std::vector<uint8_t>& outBytes)
{
    BitStream stream;
    stream.WriteUInt8(kIDProxiedRPC);
    // The target precedes the RPC body; if the body is refused, outBytes is left as it was.
    stream.WriteAddress(finalTarget);
    if (!WriteRPCBody(stream, frame))
        return false;
    CopyOut(stream, outBytes);
    return true;
}

bool DecodeProxiedRPCFrame(const uint8_t* data, size_t size, SystemAddress& outFinalTarget, RPCFrame& outFrame)
{
    BitStream stream(data, size, false);
    uint8_t id = 0;
    SystemAddress target;
    if (!stream.ReadUInt8(id) || id != kIDProxiedRPC || !stream.ReadAddress(target))
        return false;
    // The body is read on from the same stream, so bits points into data, the whole proxied
    // buffer, past the address.
    if (!ReadRPCBody(stream, data, outFrame))
        return false;
    outFinalTarget = target;
    return true;
}

// ---- Ping ----

void EncodePingFrame(PingKind kind, uint64_t time, uint8_t (&outBytes)[kPingFrameSize])
{
    std::memcpy(outBytes, kPingMagic, sizeof(kPingMagic));
    // Layout: bytes 0-7 the fixed prefix, byte 8 the kind, bytes 9-16 the time with the most
    // significant byte first, so a time of 0x0102 ends in bytes 0x01, 0x02.
    outBytes[8] = static_cast<uint8_t>(kind);
    for (int i = 0; i < 8; ++i)
        outBytes[9 + i] = static_cast<uint8_t>(time >> (56 - 8 * i));
}

bool DecodePingFrame(const uint8_t* data, size_t size, PingKind& outKind, uint64_t& outTime)
{
    // The size is checked before the comparison, so neither it nor the reads of bytes 8-16 can go
    // past the buffer.
    if (size != kPingFrameSize || std::memcmp(data, kPingMagic, sizeof(kPingMagic)) != 0)
        return false;
    // Kinds outside Ping to Punch, such as 0 or 4, do not make a ping frame.
    if (data[8] < static_cast<uint8_t>(PingKind::Ping) || data[8] > static_cast<uint8_t>(PingKind::Punch))
        return false;
    outKind = static_cast<PingKind>(data[8]);
    uint64_t time = 0;
    // Each step shifts the value one byte left and adds the next byte, rebuilding the big-endian
    // time.
    for (int i = 0; i < 8; ++i)
        time = (time << 8) | data[9 + i];
    outTime = time;
    return true;
}

// ---- NAT punch-through ----

void EncodeNatConnectAt(const NatConnectAtFrame& frame, std::vector<uint8_t>& outBytes)
{
    BitStream stream;
    stream.WriteUInt8(kIDNatConnectAt);
    stream.WriteUInt64(frame.guid);
    stream.WriteAddress(frame.address);
    stream.WriteUInt8(frame.initiator ? 1 : 0);
    CopyOut(stream, outBytes);
}

bool DecodeNatConnectAt(const uint8_t* data, size_t size, NatConnectAtFrame& outFrame)
{
    // Only exactly 16 bytes are read, so short and padded frames fail before any field is read.
    if (data == nullptr || size != kNatConnectAtFrameSize)
        return false;
    BitStream stream(data, size, false);
    uint8_t identifier = 0;
    uint8_t initiator = 0;
    NatConnectAtFrame frame;
    if (!stream.ReadUInt8(identifier) || identifier != kIDNatConnectAt || !stream.ReadUInt64(frame.guid) ||
        !stream.ReadAddress(frame.address) || !stream.ReadUInt8(initiator) || initiator > 1)
        return false;
    frame.initiator = initiator != 0;
    outFrame = frame;
    return true;
}

void EncodeNatGuidFrame(uint8_t identifier, uint64_t guid, std::vector<uint8_t>& outBytes)
{
    BitStream stream;
    stream.WriteUInt8(identifier);
    stream.WriteUInt64(guid);
    CopyOut(stream, outBytes);
}

bool DecodeNatGuidFrame(const uint8_t* data, size_t size, uint8_t identifier, uint64_t& outGuid)
{
    // The caller names the identifier, so one decoder serves every GUID frame; the size check
    // leaves exactly 8 bytes for the GUID.
    if (data == nullptr || size != kNatGuidFrameSize || data[0] != identifier)
        return false;
    BitStream stream(data + 1, size - 1, false);
    return stream.ReadUInt64(outGuid);
}

bool ConstantTimeEquals(const std::string& a, const std::string& b)
{
    // Every byte of the longer one is visited whatever the contents.
    const size_t length = a.size() > b.size() ? a.size() : b.size();
    // Unequal lengths start with a difference, so "ab" and "ab" followed by a zero byte stay
    // unequal even though the zero padding makes every byte pair match.
    uint8_t difference = a.size() == b.size() ? 0 : 1;
    for (size_t i = 0; i < length; ++i) {
        const uint8_t left = i < a.size() ? static_cast<uint8_t>(a[i]) : 0;
        const uint8_t right = i < b.size() ? static_cast<uint8_t>(b[i]) : 0;
        // Differences are ORed in with no early exit, so one differing byte keeps the result
        // non-zero to the end.
        difference = static_cast<uint8_t>(difference | (left ^ right));
    }
    return difference == 0;
}

// ---- Delivery check ----

bool IsDeliverableRemotePacket(const uint8_t* data, size_t size, RPCNameQuery isRegistered, void* userData)
{
    // An empty packet has no identifier to check and is dropped.
    if (size == 0)
        return false;
    if (data[0] >= kIDEngineFirst)
        return true;
    // At least 10 bytes are needed so that byte 9, the stamped identifier, exists; a stamp around
    // one of the layer's identifiers is dropped like the bare identifier.
    if (data[0] == kIDTimestamp)
        return size > kTimestampedIDOffset && data[kTimestampedIDOffset] >= kIDEngineFirst;
    if (data[0] == kIDRPC) {
        RPCFrame frame;
        // A full decode is needed, not only the identifier, so a malformed frame for a registered
        // name is dropped; with no isRegistered function, every RPC frame is dropped.
        return DecodeRPCFrame(data, size, frame) && isRegistered != nullptr && isRegistered(frame.name, userData);
    }
    // Any other identifier below 127 is one of the layer's events and is refused.
    return false;
}

} // namespace Velto

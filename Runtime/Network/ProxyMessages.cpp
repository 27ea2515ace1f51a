/*
 * Encodes and decodes the messages exchanged with the relay proxy on a BitStream. Each writer
 * emits the fields in the order of the layouts in the header. Each reader first rejects null,
 * short or wrongly identified input, then reads field by field and returns false on the first read
 * that fails. The relay header is shared by the 134 and 135 messages, and the password block is
 * reused inside the client initialization.
 */
#include "Runtime/Network/ProxyMessages.h"

#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/NetworkPeerFrames.h"

namespace Velto {

void AppendRelayHeader(uint8_t identifier, const SystemAddress& address, std::vector<uint8_t>& outBytes)
{
    BitStream stream;
    stream.WriteUInt8(identifier);
    stream.WriteAddress(address);
    // Only the bytes the temporary stream used are copied, and they go after whatever outBytes
    // already holds.
    outBytes.insert(outBytes.end(), stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

bool ReadRelayHeader(const uint8_t* data, size_t size, uint8_t identifier, SystemAddress& outAddress)
{
    // The size check ensures both the identifier byte and the six address bytes are present before
    // anything is read.
    if (data == nullptr || size < kRelayHeaderSize || data[0] != identifier)
        return false;
    // The stream covers only the address after the identifier, so the relayed message that follows
    // is never read here.
    BitStream stream(data + 1, kRelayHeaderSize - 1, false);
    return stream.ReadAddress(outAddress);
}

bool RelayedMessageIdentifier(const uint8_t* data, size_t size, uint8_t& outIdentifier)
{
    // The check uses `<=` because at least one byte must follow the header to hold the relayed
    // identifier.
    if (data == nullptr || size <= kRelayHeaderSize)
        return false;
    if (data[kRelayHeaderSize] != kIDTimestamp) {
        outIdentifier = data[kRelayHeaderSize];
        return true;
    }
    // A stamped message needs its identifier at offset 16, so a 16-byte buffer fails and 17 bytes
    // succeed.
    if (size <= kRelayedStampedIDOffset)
        return false;
    outIdentifier = data[kRelayedStampedIDOffset];
    return true;
}

void WritePasswordBlock(BitStream& stream, bool hasPassword, const std::string& password)
{
    stream.WriteBit(hasPassword);
    if (!hasPassword)
        return;
    stream.WriteUInt32(static_cast<uint32_t>(password.size()));
    stream.WriteBytes(password.data(), password.size());
}

bool ReadPasswordBlock(BitStream& stream, bool& outHasPassword, std::string& outPassword)
{
    // The password is cleared first, so it stays empty when there is no password or a read fails.
    outPassword.clear();
    if (!stream.ReadBit(outHasPassword))
        return false;
    if (!outHasPassword)
        return true;
    uint32_t length = 0;
    // The length is bounded by the limit and by the whole bytes left before resizing, so a large
    // length field never allocates more than the message could hold.
    if (!stream.ReadUInt32(length) || length > kMaxPasswordLength || length > stream.GetNumberOfUnreadBits() / 8)
        return false;
    outPassword.resize(length);
    return stream.ReadBytes(outPassword.data(), length);
}

void WriteProxyClientInitialization(BitStream& stream, const ProxyClientInitialization& message)
{
    stream.WriteUInt8(kIDProxyClientInitialization);
    stream.WriteUInt32(1);
    stream.WriteAddress(message.server);
    WritePasswordBlock(stream, message.hasPassword, message.password);
    stream.WriteBit(message.useNat);
    stream.WriteUInt32(1);
}

bool ReadProxyClientInitialization(const uint8_t* data, size_t size, ProxyClientInitialization& outMessage)
{
    if (data == nullptr || size == 0)
        return false;
    BitStream stream(data, size, false);
    uint8_t identifier = 0;
    uint32_t version = 0;
    uint32_t trailer = 0;
    ProxyClientInitialization message;
    // The version and trailer are read so that parsing stays in place, but their values are not
    // checked.
    if (!stream.ReadUInt8(identifier) || identifier != kIDProxyClientInitialization || !stream.ReadUInt32(version) ||
        !stream.ReadAddress(message.server) || !ReadPasswordBlock(stream, message.hasPassword, message.password) ||
        !stream.ReadBit(message.useNat) || !stream.ReadUInt32(trailer))
        return false;
    // The output is assigned only after every field has been read.
    outMessage = std::move(message);
    return true;
}

void WriteProxyRegistrationReply(BitStream& stream, const ProxyRegistrationReply& reply)
{
    stream.WriteUInt8(kIDProxyRegistration);
    stream.WriteUInt32(reply.version);
    stream.WriteUInt16(reply.relayPort);
}

bool ReadProxyRegistrationReply(const uint8_t* data, size_t size, ProxyRegistrationReply& outReply)
{
    if (data == nullptr || size < kProxyRegistrationReplySize || data[0] != kIDProxyRegistration)
        return false;
    BitStream stream(data + 1, size - 1, false);
    return stream.ReadUInt32(outReply.version) && stream.ReadUInt16(outReply.relayPort);
}

} // namespace Velto

/*
 * Serialises and parses the lightweight-database frames with BitStream, and sends client requests
 * through an attached peer. Each Encode builds a fresh stream, writes the identifier and then the
 * fields, and copies the used bytes out only when every write succeeded, so outBytes is left
 * untouched on failure. Each Decode reads into a local value and moves it into the output only
 * after the whole frame parsed and Finished found no bytes left, so a failed decode leaves the
 * output as it was. The client's request methods encode and then call Send, which fails while no
 * peer is attached.
 */
#include "Runtime/Network/LightweightDatabase.h"

#include "Runtime/Network/BitStream.h"

#include <cstring>

namespace Velto {

namespace {

void CopyOut(const BitStream& stream, std::vector<uint8_t>& outBytes)
{
    // Only the bytes used are copied; the stream's buffer may be larger.
    outBytes.assign(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

size_t UnreadBytes(const BitStream& stream)
{
    // Integer division counts whole bytes only, so 20 unread bits give 2.
    return stream.GetNumberOfUnreadBits() / 8;
}

bool WriteName(BitStream& stream, const std::string& name)
{
    // The length goes in one byte, so a longer name fails instead of being cut short.
    if (name.size() > kMaxDatabaseNameLength)
        return false;
    stream.WriteUInt8(static_cast<uint8_t>(name.size()));
    stream.WriteBytes(name.data(), name.size());
    return true;
}

bool ReadName(BitStream& stream, std::string& outName)
{
    uint8_t length = 0;
    // A length byte that claims more bytes than remain is rejected before the string is resized.
    if (!stream.ReadUInt8(length) || length > UnreadBytes(stream))
        return false;
    outName.resize(length);
    return stream.ReadBytes(outName.data(), length);
}

bool ReadType(BitStream& stream, DatabaseCellType& outType)
{
    uint8_t type = 0;
    // Only 0 to 2 pass, so the cast below always yields a declared enumerator.
    if (!stream.ReadUInt8(type) || type > static_cast<uint8_t>(DatabaseCellType::Binary))
        return false;
    outType = static_cast<DatabaseCellType>(type);
    return true;
}

// [u8 present] and, when present, the value of the given type.
bool WriteCellValue(BitStream& stream, const DatabaseCell& cell)
{
    stream.WriteUInt8(cell.present ? 1 : 0);
    if (!cell.present)
        return true;
    if (cell.type == DatabaseCellType::Numeric) {
        uint64_t bits = 0;
        // Copying the double's bit pattern into a u64 moves it without type punning; ReadCellValue
        // reverses this.
        std::memcpy(&bits, &cell.number, sizeof(bits));
        stream.WriteUInt64(bits);
        return true;
    }
    // String and binary cells share the length-prefixed form, and a payload larger than
    // NetworkPeer::kMaxPacketSize is refused.
    if (cell.bytes.size() > NetworkPeer::kMaxPacketSize)
        return false;
    stream.WriteUInt32(static_cast<uint32_t>(cell.bytes.size()));
    stream.WriteBytes(cell.bytes.data(), cell.bytes.size());
    return true;
}

bool ReadCellValue(BitStream& stream, DatabaseCellType type, DatabaseCell& outCell)
{
    uint8_t present = 0;
    // Any present byte other than 0 or 1 makes the frame malformed.
    if (!stream.ReadUInt8(present) || present > 1)
        return false;
    // The cell is reset, so an absent cell carries no stale number or bytes from a reused output.
    outCell = {};
    outCell.type = type;
    outCell.present = present == 1;
    if (!outCell.present)
        return true;
    if (type == DatabaseCellType::Numeric) {
        uint64_t bits = 0;
        if (!stream.ReadUInt64(bits))
            return false;
        std::memcpy(&outCell.number, &bits, sizeof(bits));
        return true;
    }
    uint32_t length = 0;
    // The length is checked against the unread bytes before the resize, so a length of
    // 4,000,000,000 in a 20-byte frame fails without allocating.
    if (!stream.ReadUInt32(length) || length > UnreadBytes(stream))
        return false;
    outCell.bytes.resize(length);
    return stream.ReadBytes(outCell.bytes.data(), length);
}

bool ReadHeader(BitStream& stream, uint8_t identifier)
{
    uint8_t id = 0;
    return stream.ReadUInt8(id) && id == identifier;
}

bool ReadVersion(BitStream& stream, DatabaseProtocolVersion& outVersion)
{
    // The three version bytes are taken as they are; their values are not checked here.
    return stream.ReadBytes(outVersion.data(), outVersion.size());
}

// A frame is whole only when nothing is left over.
bool Finished(const BitStream& stream)
{
    // Trailing bytes after the last field make an otherwise valid frame fail.
    return stream.GetNumberOfUnreadBits() == 0;
}

}   // namespace

// ---- Query ----

bool EncodeDatabaseQuery(const DatabaseQuery& query, std::vector<uint8_t>& outBytes)
{
    BitStream stream;
    stream.WriteUInt8(kIDDatabaseQuery);
    stream.WriteBytes(query.version.data(), query.version.size());
    if (!WriteName(stream, query.table) || !WriteName(stream, query.password))
        return false;
    CopyOut(stream, outBytes);
    return true;
}

bool DecodeDatabaseQuery(const uint8_t* data, size_t size, DatabaseQuery& outQuery)
{
    BitStream stream(data, size, false);
    DatabaseQuery query;
    if (!ReadHeader(stream, kIDDatabaseQuery) || !ReadVersion(stream, query.version) || !ReadName(stream, query.table)
        || !ReadName(stream, query.password) || !Finished(stream))
        return false;
    outQuery = std::move(query);
    return true;
}

// ---- Row update ----

bool EncodeDatabaseRowUpdate(const DatabaseRowUpdate& update, std::vector<uint8_t>& outBytes)
{
    // The cell count is written as one byte, so more than 255 cells cannot be encoded.
    if (update.cells.size() > 0xFF)
        return false;
    BitStream stream;
    stream.WriteUInt8(kIDDatabaseUpdateRow);
    stream.WriteBytes(update.version.data(), update.version.size());
    if (!WriteName(stream, update.table) || !WriteName(stream, update.password))
        return false;
    stream.WriteUInt8(update.updateMode);
    stream.WriteUInt8(update.hasRowID ? 1 : 0);
    // The row ID is written only when hasRowID is set, and the decoder reads it under the same
    // flag.
    if (update.hasRowID)
        stream.WriteUInt32(update.rowID);
    stream.WriteUInt8(static_cast<uint8_t>(update.cells.size()));
    for (const DatabaseColumnCell& cell : update.cells) {
        if (!WriteName(stream, cell.column))
            return false;
        // Row updates carry each cell's type inline, unlike the query reply, where the column
        // gives it.
        stream.WriteUInt8(static_cast<uint8_t>(cell.cell.type));
        if (!WriteCellValue(stream, cell.cell))
            return false;
    }
    CopyOut(stream, outBytes);
    return true;
}

bool DecodeDatabaseRowUpdate(const uint8_t* data, size_t size, DatabaseRowUpdate& outUpdate)
{
    BitStream stream(data, size, false);
    DatabaseRowUpdate update;
    uint8_t hasRowID = 0;
    uint8_t count = 0;
    // A has-row-ID byte above 1 is malformed, like the present byte of a cell.
    if (!ReadHeader(stream, kIDDatabaseUpdateRow) || !ReadVersion(stream, update.version)
        || !ReadName(stream, update.table) || !ReadName(stream, update.password) || !stream.ReadUInt8(update.updateMode)
        || !stream.ReadUInt8(hasRowID) || hasRowID > 1)
        return false;
    update.hasRowID = hasRowID == 1;
    if ((update.hasRowID && !stream.ReadUInt32(update.rowID)) || !stream.ReadUInt8(count))
        return false;
    // Count is a single byte, so at most 255 cells are allocated before their bytes are checked.
    update.cells.resize(count);
    for (DatabaseColumnCell& cell : update.cells) {
        DatabaseCellType type {};
        if (!ReadName(stream, cell.column) || !ReadType(stream, type) || !ReadCellValue(stream, type, cell.cell))
            return false;
    }
    if (!Finished(stream))
        return false;
    outUpdate = std::move(update);
    return true;
}

// ---- Row removal ----

bool EncodeDatabaseRowRemoval(const DatabaseRowRemoval& removal, std::vector<uint8_t>& outBytes)
{
    // A removal frame has no version bytes, unlike a query or a row update.
    BitStream stream;
    stream.WriteUInt8(kIDDatabaseRemoveRow);
    if (!WriteName(stream, removal.table) || !WriteName(stream, removal.password))
        return false;
    stream.WriteUInt32(removal.rowID);
    CopyOut(stream, outBytes);
    return true;
}

bool DecodeDatabaseRowRemoval(const uint8_t* data, size_t size, DatabaseRowRemoval& outRemoval)
{
    BitStream stream(data, size, false);
    DatabaseRowRemoval removal;
    if (!ReadHeader(stream, kIDDatabaseRemoveRow) || !ReadName(stream, removal.table)
        || !ReadName(stream, removal.password) || !stream.ReadUInt32(removal.rowID) || !Finished(stream))
        return false;
    outRemoval = std::move(removal);
    return true;
}

// ---- Query reply ----

bool EncodeDatabaseQueryReply(const DatabaseTable& table, std::vector<uint8_t>& outBytes)
{
    // The column count must fit its u8 and the row count its u32.
    if (table.columns.size() > 0xFF || table.rows.size() > 0xFFFFFFFFu)
        return false;
    BitStream stream;
    stream.WriteUInt8(kIDDatabaseQueryReply);
    stream.WriteUInt8(static_cast<uint8_t>(table.columns.size()));
    for (const DatabaseColumn& column : table.columns) {
        if (!WriteName(stream, column.name))
            return false;
        stream.WriteUInt8(static_cast<uint8_t>(column.type));
    }
    stream.WriteUInt32(static_cast<uint32_t>(table.rows.size()));
    for (const DatabaseRow& row : table.rows) {
        // Each row must have exactly one cell per column, otherwise the whole encode fails.
        if (row.cells.size() != table.columns.size())
            return false;
        stream.WriteUInt32(row.rowID);
        for (size_t i = 0; i < row.cells.size(); ++i) {
            DatabaseCell cell = row.cells[i];
            // The column's type overrides the cell's own, so a cell marked Numeric in a String
            // column is written with a length and its bytes.
            cell.type = table.columns[i].type;
            if (!WriteCellValue(stream, cell))
                return false;
        }
    }
    CopyOut(stream, outBytes);
    return true;
}

bool DecodeDatabaseQueryReply(const uint8_t* data, size_t size, DatabaseTable& outTable)
{
    BitStream stream(data, size, false);
    DatabaseTable table;
    uint8_t columnCount = 0;
    if (!ReadHeader(stream, kIDDatabaseQueryReply) || !stream.ReadUInt8(columnCount))
        return false;
    table.columns.resize(columnCount);
    for (DatabaseColumn& column : table.columns) {
        if (!ReadName(stream, column.name) || !ReadType(stream, column.type))
            return false;
    }
    uint32_t rowCount = 0;
    if (!stream.ReadUInt32(rowCount))
        return false;
    // A row holds its ID and at least one byte per column.
    if (rowCount > UnreadBytes(stream) / (4 + static_cast<size_t>(columnCount)))
        return false;
    // With 3 columns and 70 unread bytes, at most 70 / 7 = 10 rows pass the check above, so a
    // forged row count cannot force a huge resize.
    table.rows.resize(rowCount);
    for (DatabaseRow& row : table.rows) {
        if (!stream.ReadUInt32(row.rowID))
            return false;
        row.cells.resize(columnCount);
        for (size_t i = 0; i < row.cells.size(); ++i) {
            // Every cell is decoded with its column's type, because reply cells carry no type
            // byte.
            if (!ReadCellValue(stream, table.columns[i].type, row.cells[i]))
                return false;
        }
    }
    if (!Finished(stream))
        return false;
    outTable = std::move(table);
    return true;
}

// ---- Client ----

bool LightweightDatabaseClient::TakesIdentifier(uint8_t identifier) const
{
    // Only the server's replies are claimed; the request identifiers 81 to 83 are left to other
    // plugins.
    return identifier == kIDDatabaseQueryReply || identifier == kIDDatabaseUnknownTable
        || identifier == kIDDatabaseIncorrectPassword;
}

void LightweightDatabaseClient::Attach(NetworkPeer& peer)
{
    // Attaching again to the same peer does nothing, so the plugin is not registered twice.
    if (m_Peer == &peer)
        return;
    // The old peer is left first, so replies stop reaching this client from it.
    Detach();
    m_Peer = &peer;
    peer.AttachPlugin(*this);
}

void LightweightDatabaseClient::Detach()
{
    if (m_Peer != nullptr)
        m_Peer->DetachPlugin(*this);
    m_Peer = nullptr;
}

bool LightweightDatabaseClient::Send(const std::vector<uint8_t>& bytes, const SystemAddress& server)
{
    // Without an attached peer nothing is sent and the request reports false.
    return m_Peer != nullptr
        && m_Peer->Send(
            bytes.data(), bytes.size(), PacketPriority::High, PacketReliability::ReliableOrdered, 0, server, false);
}

bool LightweightDatabaseClient::QueryTable(const DatabaseQuery& query, const SystemAddress& server)
{
    std::vector<uint8_t> bytes;
    // If encoding fails, the && stops before Send, so nothing is sent.
    return EncodeDatabaseQuery(query, bytes) && Send(bytes, server);
}

bool LightweightDatabaseClient::UpdateRow(const DatabaseRowUpdate& update, const SystemAddress& server)
{
    std::vector<uint8_t> bytes;
    return EncodeDatabaseRowUpdate(update, bytes) && Send(bytes, server);
}

bool LightweightDatabaseClient::RemoveRow(const DatabaseRowRemoval& removal, const SystemAddress& server)
{
    std::vector<uint8_t> bytes;
    return EncodeDatabaseRowRemoval(removal, bytes) && Send(bytes, server);
}

}   // namespace Velto

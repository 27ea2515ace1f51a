/*
 * Keeps named tables of rows in memory and answers lightweight-database messages over one
 * NetworkPeer, with each row owned by the address that inserted it. Service drains the peer's
 * received packets, and HandlePacket dispatches each one on its first byte. A new connection gets
 * the optional message and redirect, a departure drops that peer's rows from every table, and
 * query, update and removal frames are decoded and applied to m_Tables. Updates and removals go
 * through FindOwnRow, so only the inserting address can change a row. Row IDs come from one
 * counter shared by all tables, so no two rows in any table share an ID.
 */
#include "MasterServer.h"

#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkPeerFrames.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>

namespace Velto {

namespace {

// The number of host-cell columns in every query reply, placed between the four fixed columns and
// the trailing Host GUID column.
constexpr size_t kHostCellsServed = 8;

// Builds a present cell holding a number; unlike TextCell it leaves the type field as
// default-constructed.
DatabaseCell NumberCell(double value)
{
    DatabaseCell cell;
    cell.present = true;
    cell.number = value;
    return cell;
}

DatabaseCell TextCell(const std::string& text)
{
    DatabaseCell cell;
    cell.type = DatabaseCellType::String;
    cell.present = true;
    cell.bytes = text;
    return cell;
}

}   // namespace

// True only for the query, row update and row removal identifiers, the three frames that OnQuery,
// OnUpdateRow and OnRemoveRow decode.
bool MasterServer::RequestPlugin::TakesIdentifier(uint8_t identifier) const
{
    return identifier == kIDDatabaseQuery || identifier == kIDDatabaseUpdateRow || identifier == kIDDatabaseRemoveRow;
}

MasterServer::MasterServer(const MasterServerOptions& options)
    : m_Options(options)
    , m_Peer(std::make_unique<NetworkPeer>())
    , m_StartTime(NetworkPeer::GetTime())
{
    m_Peer->AttachPlugin(m_Plugin);
}

MasterServer::~MasterServer()
{
    Stop();
}

bool MasterServer::Start()
{
    return m_Peer->Startup(m_Options.maxConnections, m_Options.port, m_Options.bindHost);
}

void MasterServer::Stop()
{
    m_Peer->Shutdown(100);
    // A stopped server holds no rows, but m_NextRowID is not reset, so row IDs keep counting up
    // after a restart.
    m_Tables.clear();
}

uint16_t MasterServer::GetPort() const
{
    return m_Peer->GetOwnAddress().port;
}

SystemAddress MasterServer::GetAddress() const
{
    return m_Peer->GetOwnAddress();
}

double MasterServer::Now() const
{
    // Divides the millisecond difference by 1000 to get seconds since construction; for example,
    // 2500 ms since start gives 2.5.
    return static_cast<double>(NetworkPeer::GetTime() - m_StartTime) / 1000.0;
}

int MasterServer::GetRowCount(const std::string& table) const
{
    auto found = m_Tables.find(table);
    // OnPeerGone empties tables but never erases them, so -1 means the table never had an insert,
    // while 0 means its rows all left.
    return found != m_Tables.end() ? static_cast<int>(found->second.size()) : -1;
}

void MasterServer::Service()
{
    // Stops as soon as Receive returns null, handling packets in the order the peer yields them.
    while (std::unique_ptr<NetworkPacket> packet = m_Peer->Receive())
        HandlePacket(*packet);
}

void MasterServer::HandlePacket(const NetworkPacket& packet)
{
    // Rejects empty packets before the identifier byte is read.
    if (packet.data.empty())
        return;
    switch (packet.data[0]) {
    case kIDNewIncomingConnection:
        OnNewPeer(packet);
        return;
    case kIDDisconnectionNotification:
    case kIDConnectionLost:
        OnPeerGone(packet);
        return;
    case kIDDatabaseQuery:
        OnQuery(packet);
        return;
    case kIDDatabaseUpdateRow:
        OnUpdateRow(packet);
        return;
    case kIDDatabaseRemoveRow:
        OnRemoveRow(packet);
        return;
    default:
        VELTO_WARNING(
            "velto-netservice: ignored message %d from %s", packet.data[0], AddressToString(packet.sender).c_str());
        return;
    }
}

bool MasterServer::SendTo(const std::vector<uint8_t>& bytes, const SystemAddress& target)
{
    return m_Peer->Send(
        bytes.data(), bytes.size(), PacketPriority::High, PacketReliability::ReliableOrdered, 0, target, false);
}

void MasterServer::OnNewPeer(const NetworkPacket& packet)
{
    // The message is framed as the identifier, a 32-bit byte count and the raw text bytes, with no
    // terminator.
    if (!m_Options.messageOfTheDay.empty()) {
        BitStream stream;
        stream.WriteUInt8(kIDMasterServerMessage);
        stream.WriteUInt32(static_cast<uint32_t>(m_Options.messageOfTheDay.size()));
        stream.WriteBytes(m_Options.messageOfTheDay.data(), m_Options.messageOfTheDay.size());
        m_Peer->Send(stream, PacketPriority::High, PacketReliability::ReliableOrdered, 0, packet.sender, false);
    }
    if (m_Options.redirect) {
        BitStream stream;
        stream.WriteUInt8(kIDMasterServerRedirect);
        stream.WriteAddress(m_Options.redirectMaster);
        stream.WriteAddress(m_Options.redirectFacilitator);
        m_Peer->Send(stream, PacketPriority::High, PacketReliability::ReliableOrdered, 0, packet.sender, false);
    }
}

void MasterServer::OnPeerGone(const NetworkPacket& packet)
{
    // Rows are matched by owner address, and the emptied tables stay in the map.
    for (auto& [name, rows] : m_Tables)
        std::erase_if(rows, [&](const Row& row) { return row.owner == packet.sender; });
}

void MasterServer::OnQuery(const NetworkPacket& packet)
{
    DatabaseQuery query;
    if (!DecodeDatabaseQuery(packet.data.data(), packet.data.size(), query)) {
        VELTO_WARNING("velto-netservice: ignored a malformed query from %s", AddressToString(packet.sender).c_str());
        return;
    }
    auto found = m_Tables.find(query.table);
    if (found == m_Tables.end()) {
        // The reply to an unknown table is the single identifier byte.
        SendTo({kIDDatabaseUnknownTable}, packet.sender);
        return;
    }
    DatabaseTable table;
    table.columns = {{"Row ID", DatabaseCellType::Numeric}, {"Address", DatabaseCellType::String},
        {"Update time", DatabaseCellType::Numeric}, {"GUID", DatabaseCellType::String}};
    const std::vector<Row>& rows = found->second;
    // Host columns take their names and types from the first row's first eight cells. When the
    // table is empty or that row has fewer cells, placeholders are used; for example, a first row
    // of 3 cells names columns 4-6, and columns 7-11 become "Cell 3" to "Cell 7", Numeric.
    for (size_t i = 0; i < kHostCellsServed; ++i) {
        if (!rows.empty() && i < rows.front().cells.size())
            table.columns.push_back({rows.front().cells[i].column, rows.front().cells[i].cell.type});
        else
            table.columns.push_back({FormatString("Cell %zu", i), DatabaseCellType::Numeric});
    }
    table.columns.push_back({"Host GUID", DatabaseCellType::String});
    for (const Row& row : rows) {
        DatabaseRow out;
        out.rowID = row.rowID;
        const std::string guid = FormatString("%llu", static_cast<unsigned long long>(row.ownerGuid));
        out.cells
            = {NumberCell(row.rowID), TextCell(AddressToString(row.owner)), NumberCell(row.updateTime), TextCell(guid)};
        for (size_t i = 0; i < kHostCellsServed; ++i) {
            // 4 + i skips the four fixed columns built above.
            const DatabaseColumn& column = table.columns[4 + i];
            // Cells are matched by column name, not position, so another row's cells line up even
            // when inserted in a different order.
            const auto cell = std::find_if(row.cells.begin(), row.cells.end(),
                [&](const DatabaseColumnCell& c) { return c.column == column.name; });
            DatabaseCell value;
            // A cell whose type differs from the column's type, or one that is absent, is sent as
            // a default-constructed cell carrying only the column's type.
            if (cell != row.cells.end() && cell->cell.type == column.type)
                value = cell->cell;
            value.type = column.type;
            out.cells.push_back(value);
        }
        // The trailing Host GUID column repeats the GUID text from column 3.
        out.cells.push_back(TextCell(guid));
        table.rows.push_back(std::move(out));
    }
    std::vector<uint8_t> bytes;
    // Short-circuits, so nothing is sent when encoding fails; either failure gives the same
    // warning.
    if (!EncodeDatabaseQueryReply(table, bytes) || !SendTo(bytes, packet.sender))
        VELTO_WARNING("velto-netservice: could not answer the query of %s", AddressToString(packet.sender).c_str());
}

MasterServer::Row* MasterServer::FindOwnRow(const std::string& table, uint32_t rowID, const SystemAddress& sender)
{
    auto found = m_Tables.find(table);
    if (found == m_Tables.end())
        return nullptr;
    for (Row& row : found->second) {
        // Row IDs are unique, so the first matching ID decides: a row owned by another address
        // returns null without searching further. Null therefore covers an unknown table, an
        // unknown row and another peer's row alike.
        if (row.rowID == rowID)
            return row.owner == sender ? &row : nullptr;
    }
    return nullptr;
}

void MasterServer::OnUpdateRow(const NetworkPacket& packet)
{
    DatabaseRowUpdate update;
    const std::string sender = AddressToString(packet.sender);
    // An empty table name is rejected, so no row is ever inserted under "".
    if (!DecodeDatabaseRowUpdate(packet.data.data(), packet.data.size(), update) || update.table.empty()) {
        VELTO_WARNING("velto-netservice: ignored a malformed row update from %s", sender.c_str());
        return;
    }
    if (update.hasRowID) {
        Row* row = FindOwnRow(update.table, update.rowID, packet.sender);
        if (row == nullptr) {
            VELTO_WARNING("velto-netservice: %s may not update row %u of \"%s\"", sender.c_str(), update.rowID,
                update.table.c_str());
            return;
        }
        // Merges by column name: a named cell replaces the existing one in place, and a new name
        // is appended, keeping insert order.
        for (const DatabaseColumnCell& cell : update.cells) {
            auto existing = std::find_if(row->cells.begin(), row->cells.end(),
                [&](const DatabaseColumnCell& c) { return c.column == cell.column; });
            if (existing != row->cells.end())
                *existing = cell;
            else
                row->cells.push_back(cell);
        }
        // The update time is refreshed even when the update carries no cells.
        row->updateTime = Now();
        return;
    }
    Row row;
    // Post-increment, so the first row inserted gets ID 1.
    row.rowID = m_NextRowID++;
    row.owner = packet.sender;
    row.ownerGuid = packet.guid;
    row.updateTime = Now();
    row.cells = std::move(update.cells);
    // operator[] creates the table on its first insert; this is the only place tables come into
    // existence.
    m_Tables[update.table].push_back(std::move(row));
    BitStream stream;
    stream.WriteUInt8(kIDMasterServerIdentifier);
    // back() is the row just pushed, and the reply is the identifier followed by its 32-bit ID.
    stream.WriteUInt32(m_Tables[update.table].back().rowID);
    m_Peer->Send(stream, PacketPriority::High, PacketReliability::ReliableOrdered, 0, packet.sender, false);
}

void MasterServer::OnRemoveRow(const NetworkPacket& packet)
{
    DatabaseRowRemoval removal;
    const std::string sender = AddressToString(packet.sender);
    if (!DecodeDatabaseRowRemoval(packet.data.data(), packet.data.size(), removal)) {
        VELTO_WARNING("velto-netservice: ignored a malformed row removal from %s", sender.c_str());
        return;
    }
    if (FindOwnRow(removal.table, removal.rowID, packet.sender) == nullptr) {
        VELTO_WARNING("velto-netservice: %s may not remove row %u of \"%s\"", sender.c_str(), removal.rowID,
            removal.table.c_str());
        return;
    }
    // FindOwnRow has already shown that the table exists, so operator[] creates nothing here;
    // erasing by ID removes that one row.
    std::erase_if(m_Tables[removal.table], [&](const Row& row) { return row.rowID == removal.rowID; });
}

bool ParseServiceAddress(const std::string& text, std::string& outHost, uint16_t& outPort)
{
    const size_t colon = text.rfind(':');
    const std::string host = colon == std::string::npos ? "127.0.0.1" : text.substr(0, colon);
    const std::string port = colon == std::string::npos ? text : text.substr(colon + 1);
    uint32_t ignored = 0;
    // At most five digits keeps the accumulated value within 99999, so the later bound check
    // cannot be reached by overflow; "123456" fails here, and "70000" fails at the 0xFFFF check.
    // Only the validity of the dotted address matters; its value is discarded.
    if (port.empty() || port.size() > 5 || !IsDottedIPv4(host, ignored))
        return false;
    uint32_t value = 0;
    for (const char c : port) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    if (value > 0xFFFF)
        return false;
    outHost = host;
    outPort = static_cast<uint16_t>(value);
    return true;
}

}   // namespace Velto

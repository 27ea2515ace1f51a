/*
 * Keeps a game listed on a master server and fetches other games' listings from it over two links.
 * Registration uses the network manager's peer through m_RegistrationClient, and host-list queries
 * use a private query peer through m_QueryClient. On either link, a request made before its
 * connection exists starts a connect and sets m_ConnectingForRegistration or m_QueryPending;
 * OnConnected replays the request once the connection is accepted. NetworkUpdate sends periodic
 * host updates, closes an idle query peer and drains its packets into ProcessPacket, which routes
 * master-server packets by their first byte to the On* handlers. The free functions decode replies
 * into HostData and plain values, clamping or bounding whatever comes from the wire.
 */
#include "Runtime/Network/MasterServerInterface.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkPeer.h"
#include "Runtime/Network/NetworkPeerFrames.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstring>

namespace Velto {

namespace {

// Shutdown wait times in milliseconds, used by Disconnect, OnPlayerQuit and the idle close in
// NetworkUpdate.
constexpr uint32_t kDisconnectBlockMs = 200;
constexpr uint32_t kQuitBlockMs = 100;
constexpr uint32_t kIdleBlockMs = 50;
// Upper bound on the text kept from a master-server message, applied in DecodeMasterServerMessage.
constexpr size_t kMaxLoggedMessageLength = 4096;

// Host cell columns, in order.
enum HostCellIndex {
    // Indices into kHostColumns and m_HostCells; a reply row holds the same columns shifted by
    // kReplyFirstHostCell, so kCellPort (6) is read from reply cell 10.
    kCellNat,
    kCellGameName,
    kCellConnectedPlayers,
    kCellPlayerLimit,
    kCellPasswordProtected,
    kCellIPAddress,
    kCellPort,
    kCellComment,
};

// MakeCell copies these names and types into each host cell, and every row update carries the
// names with its cells.
constexpr struct {
    const char* name;
    DatabaseCellType type;
} kHostColumns[kHostCellCount] = {
    {"NAT", DatabaseCellType::Numeric},
    {"Game name", DatabaseCellType::String},
    {"Connected players", DatabaseCellType::Numeric},
    {"Player limit", DatabaseCellType::Numeric},
    {"Password protected", DatabaseCellType::Numeric},
    {"IP address", DatabaseCellType::Binary},
    {"Port", DatabaseCellType::Numeric},
    {"Comment", DatabaseCellType::String},
};

// Reply columns the client reads: 4-11 the host cells, 12 the host's GUID text.
constexpr size_t kReplyFirstHostCell = 4;
constexpr size_t kReplyGuidCell = 12;

// Informational and per-packet lines follow the network manager's debug level.
void LogAtLevel(int32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Drops the line when there is no network manager or its debug level is below level, so a level-1
// line appears only at debug level 1 or higher.
void LogAtLevel(int32_t level, const char* format, ...)
{
    const NetworkManager* manager = GetNetworkManager();
    if (manager == nullptr || manager->GetDebugLevel() < level)
        return;
    va_list args;
    va_start(args, format);
    const std::string text = FormatStringV(format, args);
    va_end(args);
    // Passing the formatted text through "%s" keeps any '%' in peer-supplied text from being read
    // as a format directive.
    manager->LogInfo(0, "%s", text.c_str());
}

DatabaseColumnCell MakeCell(int index)
{
    // Only the column name and type are set; the value fields keep whatever a default
    // DatabaseColumnCell holds.
    DatabaseColumnCell cell;
    cell.column = kHostColumns[index].name;
    cell.cell.type = kHostColumns[index].type;
    return cell;
}

void SetNumber(DatabaseColumnCell& cell, double value)
{
    cell.cell.present = true;
    cell.cell.number = value;
}

void SetBytes(DatabaseColumnCell& cell, std::string bytes)
{
    cell.cell.present = true;
    cell.cell.bytes = std::move(bytes);
}

bool SameCells(const HostCells& a, const HostCells& b)
{
    for (int i = 0; i < kHostCellCount; ++i) {
        // Two cell sets match only if every column has the same name and compares equal under
        // DatabaseCell's own equality.
        if (a[i].column != b[i].column || !(a[i].cell == b[i].cell))
            return false;
    }
    return true;
}

bool HasText(const DatabaseCell& cell)
{
    // A cell counts as text only when it is both present and non-empty; an absent cell with
    // leftover bytes does not.
    return cell.present && !cell.bytes.empty();
}

int32_t CellInt(const DatabaseCell& cell)
{
    // Out-of-range numbers from the wire are clamped rather than converted.
    const double value = cell.present ? cell.number : 0.0;
    // The negated comparison lets NaN, which fails every comparison, enter this branch; NaN then
    // maps to 0, and anything at or below -2147483648 (including -infinity) maps to INT32_MIN.
    if (!(value > -2147483648.0))
        return value != value ? 0 : INT32_MIN;
    // Above the int32 range, e.g. 3e9, clamps to INT32_MAX; in-range values truncate toward zero,
    // so 7.9 gives 7 and -7.9 gives -7.
    if (value > 2147483647.0)
        return INT32_MAX;
    return static_cast<int32_t>(value);
}

// The IP cell: consecutive 16-byte texts up to the first empty one. Each
// entry is bounded by its 16 bytes; one that is not a dotted IPv4 address is
// skipped.
void ReadIPAddresses(const std::string& bytes, std::vector<std::string>& outAddresses)
{
    // A length that is not a whole number of entries is logged and adds no address at all.
    if (bytes.size() % kInterfaceAddressSize != 0) {
        VELTO_ERROR("Malformed data inside IP information packet. Size was %d", static_cast<int>(bytes.size()));
        return;
    }
    for (size_t offset = 0; offset < bytes.size(); offset += kInterfaceAddressSize) {
        const char* const entry = bytes.data() + offset;
        // strnlen stops at the first NUL but never reads past this entry, so an unterminated entry
        // yields 16 characters.
        const std::string text(entry, strnlen(entry, kInterfaceAddressSize));
        if (text.empty())
            return;
        uint32_t host = 0;
        // A 16-character text had no terminator in its slot and is rejected, as is any text
        // IsDottedIPv4 refuses; the parsed host value itself is not kept.
        if (text.size() < kInterfaceAddressSize && IsDottedIPv4(text, host))
            outAddresses.push_back(text);
    }
}

// A printable copy of text from a peer: control characters become '?'.
std::string PrintableText(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    for (char& c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // Only ASCII control bytes and DEL are replaced; bytes 0x80 and above pass through
        // unchanged.
        if (byte < 0x20 || byte == 0x7F)
            c = '?';
    }
    return text;
}

}   // namespace

// ---- Host list replies ----

bool ParseHostListReply(const uint8_t* data, size_t size, const std::string& gameType, std::vector<HostData>& outHosts)
{
    DatabaseTable table;
    // A reply that cannot be decoded yields false and adds no hosts; once decoded, the result is
    // true even if every row is skipped.
    if (!DecodeDatabaseQueryReply(data, size, table))
        return false;
    for (const DatabaseRow& row : table.rows) {
        // Rows shorter than 13 cells read missing columns as a default cell, so a short row fails
        // the checks below instead of indexing past its end.
        const auto cell = [&](size_t index) -> DatabaseCell {
            return index < row.cells.size() ? row.cells[index] : DatabaseCell {};
        };
        const DatabaseCell name = cell(kReplyFirstHostCell + kCellGameName);
        const DatabaseCell ip = cell(kReplyFirstHostCell + kCellIPAddress);
        const DatabaseCell port = cell(kReplyFirstHostCell + kCellPort);
        const DatabaseCell guid = cell(kReplyGuidCell);
        // Name and GUID must be string cells and the IP list binary; other types mark the row
        // malformed even if the values look usable.
        const bool textual = name.type == DatabaseCellType::String && guid.type == DatabaseCellType::String
            && ip.type == DatabaseCellType::Binary;
        // A port that is absent, zero or NaN reads as 0 through CellInt and rejects the row; the
        // other numeric cells simply read 0 when absent.
        if (!textual || !HasText(name) || !ip.present || ip.bytes.empty() || CellInt(port) == 0 || !HasText(guid)) {
            VELTO_ERROR("Received malformed data in the host list from the master server\n");
            continue;
        }
        HostData host;
        host.useNat = CellInt(cell(kReplyFirstHostCell + kCellNat));
        host.gameType = gameType;
        host.gameName = name.bytes;
        host.connectedPlayers = CellInt(cell(kReplyFirstHostCell + kCellConnectedPlayers));
        host.playerLimit = CellInt(cell(kReplyFirstHostCell + kCellPlayerLimit));
        // Any non-zero value, including a clamped negative one, counts as password protected.
        host.passwordProtected = CellInt(cell(kReplyFirstHostCell + kCellPasswordProtected)) != 0;
        host.port = CellInt(port);
        const DatabaseCell comment = cell(kReplyFirstHostCell + kCellComment);
        if (comment.present && comment.type == DatabaseCellType::String)
            host.comment = comment.bytes;
        host.guid = guid.bytes;
        // Only well-formed dotted IPv4 entries reach host.ip, so a host can be kept with an empty
        // address list.
        ReadIPAddresses(ip.bytes, host.ip);
        outHosts.push_back(std::move(host));
    }
    return true;
}

// ---- Master server messages ----

bool DecodeMasterServerIdentifier(const uint8_t* data, size_t size, uint32_t& outIdentifier)
{
    BitStream stream(data, size, false);
    // Skips the one-byte message identifier, then needs a full u32; fewer than 5 bytes make the
    // read fail.
    return stream.IgnoreBits(8) && stream.ReadUInt32(outIdentifier);
}

bool DecodeMasterServerRedirect(
    const uint8_t* data, size_t size, SystemAddress& outMaster, SystemAddress& outFacilitator)
{
    BitStream stream(data, size, false);
    // A new master with host or port 0 is refused, so a redirect can never leave m_Address
    // unassigned.
    return stream.IgnoreBits(8) && stream.ReadAddress(outMaster) && stream.ReadAddress(outFacilitator)
        && outMaster.host != 0 && outMaster.port != 0;
}

bool DecodeMasterServerMessage(const uint8_t* data, size_t size, std::string& outText)
{
    BitStream stream(data, size, false);
    uint32_t length = 0;
    if (!stream.IgnoreBits(8) || !stream.ReadUInt32(length) || length < 1)
        return false;
    // The length is the sender's word: never read past the bytes received.
    const size_t available = size - 5;
    outText = PrintableText(data + 5, std::min<size_t>({length, available, kMaxLoggedMessageLength}));
    return true;
}

// ---- Class ----

VELTO_IMPLEMENT_OBJECT_CLASS(MasterServerInterface, ClassKind::Concrete)

MasterServerInterface::MasterServerInterface(AllocatorLabel label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_QueryPeer(std::make_unique<NetworkPeer>())
    , m_LastQueryTime(RealTimeSinceStartup())
{
    // Every column starts named and typed but unset; FillHostCells compares its fresh cells
    // against these.
    for (int i = 0; i < kHostCellCount; ++i)
        m_HostCells[i] = MakeCell(i);
}

MasterServerInterface::~MasterServerInterface()
{
    // A zero wait closes the query peer without blocking.
    m_QueryPeer->Shutdown(0);
    // The registration client's peer belongs to the network manager, which
    // may be gone already: it is detached only while that manager lives.
    NetworkManager* manager = GetNetworkManager();
    // Detaches only while the registration client is still bound to this manager's peer; otherwise
    // nothing is touched.
    if (manager != nullptr && m_RegistrationClient.GetPeer() == &manager->GetPeer())
        m_RegistrationClient.Detach();
}

MasterServerInterface* GetMasterServerInterface()
{
    return DynamicObjectCast<MasterServerInterface>(GetManagerByIndex(kMasterServerInterfaceSlot));
}

void MasterServerInterface::SetMasterServerAddress(const std::string& host, uint16_t port)
{
    m_Host = host;
    m_Port = port;
    // Clearing the resolved address makes IsMasterServerAddress reject every sender until the next
    // ResolveAddress.
    m_Address = {};
}

bool MasterServerInterface::IsMasterServerAddress(const SystemAddress& address) const
{
    // An unresolved address (host 0) matches nobody, even a sender whose own host is 0.
    return m_Address.host != 0 && address == m_Address;
}

bool MasterServerInterface::ResolveAddress()
{
    uint32_t host = 0;
    // Every registration and query resolves again from m_Host and m_Port; on failure m_Address
    // keeps its previous value.
    if (m_Host.empty() || !NetworkPeer::ResolveHost(m_Host, host)) {
        VELTO_ERROR("Cannot resolve master server address, you must be connected to the internet before using it "
                    "or set the address to something accessible to you.");
        return false;
    }
    m_Address = {host, m_Port};
    return true;
}

// ---- Registration ----

bool MasterServerInterface::EnsureRegistrationConnection()
{
    NetworkManager* manager = GetNetworkManager();
    if (manager == nullptr || !ResolveAddress())
        return false;
    // True only when the manager's peer already holds a connection to the master server; otherwise
    // a connect is started and false tells the caller to stop, since OnConnected resumes the work.
    if (manager->GetPeer().IsActive() && manager->GetPeer().IsConnected(m_Address))
        return true;
    ConnectForRegistration();
    return false;
}

void MasterServerInterface::ConnectForRegistration()
{
    NetworkManager* manager = GetNetworkManager();
    const std::string hostText = HostToString(m_Address.host);
    // The flag below is set only when the connect request is accepted locally, so a refusal leaves
    // registration free to be retried.
    if (manager == nullptr || !manager->GetPeer().Connect(hostText, m_Address.port, std::string())) {
        // Nothing will answer a refused request: no connection is awaited.
        VELTO_ERROR("Internal error while attempting to connect to master server\n");
        SendNetworkMessageToAll(kOnFailedToConnectToMasterServer, kMasterServerRegisterConnectFailed);
        return;
    }
    LogAtLevel(1, "Attempting to connect to master server at %s:%d", hostText.c_str(), m_Address.port);
    m_ConnectingForRegistration = true;
}

void MasterServerInterface::RegisterHost(
    const std::string& gameType, const std::string& gameName, const std::string& comment)
{
    // While a registration connect is outstanding, calls are dropped; OnConnected resumes with the
    // type, name and comment stored by the call that started it.
    if (m_ConnectingForRegistration)
        return;
    // At most one registration per 2 s; the first is never held back.
    if (m_LastUpdateTime >= 0.0 && RealTimeSinceStartup() - m_LastUpdateTime < kRegistrationThrottleSeconds)
        return;
    RegisterHostNow(gameType, gameName, comment);
}

void MasterServerInterface::RegisterHostNow(
    const std::string& gameType, const std::string& gameName, const std::string& comment)
{
    NetworkManager* manager = GetNetworkManager();
    if (gameType.empty()) {
        VELTO_ERROR("Empty game type given during host registration, aborting");
        SendNetworkMessageToAll(kOnMasterServerEvent, kRegistrationFailedGameType);
        return;
    }
    if (gameName.empty()) {
        VELTO_ERROR("Empty game name given during host registration, aborting");
        SendNetworkMessageToAll(kOnMasterServerEvent, kRegistrationFailedGameName);
        return;
    }
    if (manager == nullptr || manager->GetPort() == 0) {
        VELTO_ERROR("It's not possible to register a host until it is running.");
        SendNetworkMessageToAll(kOnMasterServerEvent, kRegistrationFailedNoServer);
        return;
    }
    m_GameType = gameType;
    m_GameName = gameName;
    m_Comment = comment;
    // Attaching before the connection check lets UnregisterHost and the destructor recognise the
    // client as bound to the manager's peer while the connect is still pending.
    m_RegistrationClient.Attach(manager->GetPeer());
    if (!EnsureRegistrationConnection())
        return;   // resumes when the connection is accepted

    // The return value is ignored: a registration sends the full row even when the cells match the
    // last ones sent.
    FillHostCells();
    // Recorded before sending, so the throttle in RegisterHost and the interval in NetworkUpdate
    // count from this send.
    m_LastUpdateTime = RealTimeSinceStartup();
    DatabaseRowUpdate update;
    update.version = kProtocolVersion;
    update.table = m_GameType;
    update.cells.assign(m_HostCells.begin(), m_HostCells.end());
    m_RegistrationClient.UpdateRow(update, m_Address);
    manager->LogFull(0,
        "Sent host registration to master server, registering a %sNAT assisted game as\n \"%s\", %d, "
        "%d, %s, \"%s\"",
        m_HostCells[kCellNat].cell.number != 0.0 ? "" : "non-", m_GameName.c_str(),
        static_cast<int>(m_HostCells[kCellConnectedPlayers].cell.number),
        static_cast<int>(m_HostCells[kCellPlayerLimit].cell.number),
        m_HostCells[kCellPasswordProtected].cell.number != 0.0 ? "password protected" : "not password protected",
        m_Comment.c_str());
    // Marks the game as listed, which enables periodic updates in NetworkUpdate and keeps the
    // query peer from being closed for idleness.
    m_Registered = true;
}

bool MasterServerInterface::FillHostCells()
{
    NetworkManager* manager = GetNetworkManager();
    if (manager == nullptr)
        return false;
    InterfaceAddressBuffer addresses;
    // The row carries every interface address reported; with none, the error is logged and the row
    // is built with an empty IP cell.
    const int count = GetInterfaceAddresses(addresses);
    if (count == 0)
        VELTO_ERROR("Could not retreive internal IP address. Host registration failed.");
    NetworkPeer& peer = manager->GetPeer();
    // A non-dedicated server is itself a player, so it adds one to both counts: 3 connected
    // clients and 7 connections become 4 of 8.
    const int own = m_DedicatedServer ? 0 : 1;
    HostCells cells;
    for (int i = 0; i < kHostCellCount; ++i)
        cells[i] = MakeCell(i);
    SetNumber(cells[kCellNat], manager->GetServices().GetUseNat() ? 1.0 : 0.0);
    SetBytes(cells[kCellGameName], m_GameName);
    SetNumber(cells[kCellConnectedPlayers], manager->GetPlayerCount() + own);
    SetNumber(cells[kCellPlayerLimit], manager->GetMaxConnections() + own);
    SetNumber(cells[kCellPasswordProtected], peer.GetIncomingPassword().empty() ? 0.0 : 1.0);
    SetBytes(cells[kCellIPAddress], std::string(&addresses[0][0], static_cast<size_t>(count) * kInterfaceAddressSize));
    SetNumber(cells[kCellPort], manager->GetPort());
    SetBytes(cells[kCellComment], m_Comment);
    // Returns false when nothing changed, letting SendHostUpdate skip a redundant send;
    // m_HostCells keeps the last row sent.
    if (SameCells(cells, m_HostCells))
        return false;
    m_HostCells = cells;
    return true;
}

void MasterServerInterface::SendHostUpdate()
{
    // With no connection yet or no change, nothing is sent and m_LastUpdateTime stays put, so
    // NetworkUpdate calls again on later frames while the interval stays exceeded.
    if (!EnsureRegistrationConnection() || !FillHostCells())
        return;
    m_LastUpdateTime = RealTimeSinceStartup();
    DatabaseRowUpdate update;
    update.version = kProtocolVersion;
    update.table = m_GameType;
    update.cells.assign(m_HostCells.begin(), m_HostCells.end());
    // Without an identifier from the master server the update carries no row ID; with one it
    // targets row m_HostIdentifier.
    update.hasRowID = m_HostIdentifier != -1;
    update.rowID = static_cast<uint32_t>(m_HostIdentifier);
    m_RegistrationClient.UpdateRow(update, m_Address);
    if (update.hasRowID)
        LogAtLevel(1, "Sent host update to master server with identifier %d", m_HostIdentifier);
    else
        LogAtLevel(1, "Sent new host update to master server");
    m_Registered = true;
}

void MasterServerInterface::UnregisterHost()
{
    NetworkManager* manager = GetNetworkManager();
    if (manager != nullptr && m_RegistrationClient.GetPeer() == &manager->GetPeer()) {
        // The row is removed only when the master server assigned an identifier and the connection
        // is still up; otherwise only local state is dropped.
        if (m_HostIdentifier != -1 && manager->GetPeer().IsConnected(m_Address))
            m_RegistrationClient.RemoveRow(
                {m_GameType, std::string(), static_cast<uint32_t>(m_HostIdentifier)}, m_Address);
        m_RegistrationClient.Detach();
    }
    // The reset happens even without a network manager, so a later registration starts without a
    // row ID.
    m_HostIdentifier = -1;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_Registered = false;
}

// ---- Queries ----

void MasterServerInterface::QueryHostList(const std::string& gameType)
{
    // Updated even when a query is pending, so repeated calls keep NetworkUpdate from closing the
    // query peer as idle.
    m_LastQueryTime = RealTimeSinceStartup();
    // A pending connect reruns the query from OnConnected with m_GameType, so this call's gameType
    // is discarded.
    if (m_QueryPending)
        return;
    if (gameType.empty()) {
        VELTO_ERROR("Empty game type given in QueryHostList(), aborting query.");
        return;
    }
    m_GameType = gameType;
    if (!ResolveAddress())
        return;
    if (m_QueryPeer->IsActive() && m_QueryPeer->IsConnected(m_Address)) {
        SendQuery();
        return;
    }
    ConnectForQuery();
}

void MasterServerInterface::SendQuery()
{
    DatabaseQuery query;
    query.version = kProtocolVersion;
    query.table = m_GameType;
    m_QueryClient.QueryTable(query, m_Address);
}

void MasterServerInterface::ConnectForQuery()
{
    // The peer is started once and reused; a start failure is reported to scripts as
    // kMasterServerPeerStartFailed.
    if (!m_QueryPeer->IsActive() && !m_QueryPeer->Startup(1, 0)) {
        SendNetworkMessageToAll(kOnFailedToConnectToMasterServer, kMasterServerPeerStartFailed);
        return;
    }
    // Attached on each connect because Disconnect and the idle close detach the query client.
    m_QueryClient.Attach(*m_QueryPeer);
    if (!m_QueryPeer->Connect(HostToString(m_Address.host), m_Address.port, std::string())) {
        // Running out of connection slots is only logged; other refusals also tell scripts
        // kMasterServerQueryConnectFailed.
        if (m_QueryPeer->GetConnectionCount() >= m_QueryPeer->GetMaximumPeers()) {
            VELTO_ERROR("Internal error while connecting to master server. Too many connected peers.");
        } else {
            VELTO_ERROR("Internal error while attempting to connect to master server.");
            SendNetworkMessageToAll(kOnFailedToConnectToMasterServer, kMasterServerQueryConnectFailed);
        }
        return;
    }
    // Set only when a request is under way; OnConnected clears it and reruns QueryHostList, which
    // then finds the connection and sends the query.
    m_QueryPending = true;
}

void MasterServerInterface::Disconnect()
{
    m_QueryPeer->Shutdown(kDisconnectBlockMs);
    m_QueryClient.Detach();
    // Clearing the flag lets the next QueryHostList connect again instead of returning early.
    m_QueryPending = false;
}

// ---- Per frame ----

void MasterServerInterface::NetworkUpdate()
{
    const double now = RealTimeSinceStartup();
    // Periodic updates; a one-character game name is never updated.
    if (m_UpdateInterval > 0 && m_Registered && now - m_LastUpdateTime > m_UpdateInterval && m_GameName.size() > 1
        && !m_ConnectingForRegistration)
        SendHostUpdate();
    // Everything below concerns only the query peer, which has no packets while stopped.
    if (!m_QueryPeer->IsActive())
        return;
    // Idle close: with nothing registered or connecting and the last query at 5.0 s, the peer
    // shuts down once now passes 25.0 s; the next QueryHostList restarts it through
    // ConnectForQuery.
    if (!m_Registered && !m_ConnectingForRegistration && now - m_LastQueryTime > kQueryIdleSeconds) {
        m_QueryPeer->Shutdown(kIdleBlockMs);
        m_QueryClient.Detach();
        m_QueryPending = false;
        return;
    }
    while (std::unique_ptr<NetworkPacket> packet = m_QueryPeer->Receive()) {
        // The query peer talks to the master server only; anyone else who
        // connects is sent away unheard.
        if (IsMasterServerAddress(packet->sender)) {
            ProcessPacket(*packet);
        } else if (packet->data.size() == 1 && packet->data[0] == kIDNewIncomingConnection) {
            VELTO_WARNING(
                "Closed a connection to the master-server query link from %s", AddressToString(packet->sender).c_str());
            m_QueryPeer->CloseConnection(packet->sender, true);
        }
    }
}

void MasterServerInterface::OnPlayerQuit()
{
    // Restores the header's field defaults; m_HostCells, m_LastUpdateTime and m_LastQueryTime keep
    // their values.
    m_QueryPeer->Shutdown(kQuitBlockMs);
    m_QueryClient.Detach();
    m_HostList.clear();
    m_Host.clear();
    m_Port = kDefaultPort;
    m_Address = {};
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_HostIdentifier = -1;
    m_ConnectingForRegistration = false;
    m_QueryPending = false;
    m_Registered = false;
    m_UpdateInterval = kDefaultUpdateInterval;
    m_DedicatedServer = false;
}

// ---- Packets ----

void MasterServerInterface::ProcessPacket(const NetworkPacket& packet)
{
    // An empty packet carries no identifier and is ignored.
    if (packet.data.empty())
        return;
    const uint8_t identifier = packet.data[0];
    const std::string sender = AddressToString(packet.sender);
    switch (identifier) {
    case kIDConnectionRequestAccepted:
        // One accepted connection resumes whatever was waiting: a pending registration, a pending
        // query, or both.
        OnConnected(packet);
        return;
    case kIDConnectionAttemptFailed:
        VELTO_ERROR("Failed to connect to master server at %s", sender.c_str());
        SendNetworkMessageToAll(kOnFailedToConnectToMasterServer, identifier);
        // A failed connect drops the registration state so RegisterHost can start over.
        m_ConnectingForRegistration = false;
        m_Registered = false;
        return;
    case kIDAlreadyConnected:
        VELTO_ERROR("Already connected to the master server, the server probably hasn't cleaned up because of an "
                    "abrupt disconnection.");
        SendNetworkMessageToAll(kOnFailedToConnectToMasterServer, identifier);
        m_QueryPending = false;
        return;
    case kIDDisconnectionNotification:
    case kIDConnectionLost:
        OnConnectionEnded(identifier);
        return;
    // Passed to scripts as the raw identifier, like the other connection errors here.
    case 22:
        VELTO_ERROR("Temporarily banned from the master server");
        SendNetworkMessageToAll(kOnFailedToConnectToMasterServer, identifier);
        return;
    case kIDDatabaseQueryReply:
        OnHostList(packet);
        return;
    case kIDDatabaseUnknownTable:
        VELTO_ERROR("Unkown game type");
        return;
    case kIDDatabaseIncorrectPassword:
        VELTO_ERROR("Incorrect master server password");
        return;
    case kIDMasterServerIdentifier:
        OnIdentifier(packet);
        return;
    case kIDMasterServerRedirect:
        OnRedirect(packet);
        return;
    case kIDMasterServerMessage:
        OnMessage(packet);
        return;
    default:
        VELTO_ERROR("Unknown message from master server (%s) %d", sender.c_str(), identifier);
        return;
    }
}

void MasterServerInterface::OnConnected(const NetworkPacket& packet)
{
    LogAtLevel(1, "Connected to master server at %s", AddressToString(packet.sender).c_str());
    // Clearing the flag first lets NetworkUpdate's periodic updates run again; RegisterHostNow
    // then finds the connection and sends the row.
    if (m_ConnectingForRegistration) {
        m_ConnectingForRegistration = false;
        RegisterHostNow(m_GameType, m_GameName, m_Comment);
    }
    if (m_QueryPending) {
        // Cleared before the call, since QueryHostList returns early while m_QueryPending is set.
        m_QueryPending = false;
        QueryHostList(m_GameType);
    }
}

void MasterServerInterface::OnConnectionEnded(uint8_t identifier)
{
    const NetworkManager* manager = GetNetworkManager();
    // A server that loses the link reconnects at once without a script event: SendHostUpdate finds
    // no connection, starts one, and the row is resent on acceptance.
    if (identifier == kIDConnectionLost && manager != nullptr && manager->IsServer()) {
        LogAtLevel(1, "Lost connection to master server, reconnecting and resending host info");
        m_ConnectingForRegistration = false;
        m_Registered = false;
        SendHostUpdate();
        return;
    }
    if (identifier == kIDConnectionLost)
        VELTO_ERROR("Connection with master server lost");
    else
        LogAtLevel(1, "Disconnected from master server");
    // Clients, and servers on an orderly disconnect, tell scripts and drop any pending query.
    SendNetworkMessageToAll(kOnDisconnectedFromMasterServer, identifier);
    m_QueryPending = false;
}

void MasterServerInterface::OnHostList(const NetworkPacket& packet)
{
    LogAtLevel(1, "Incoming host list query response from master server.");
    // Cleared first, so each reply replaces the previous list and an unreadable reply leaves it
    // empty.
    m_HostList.clear();
    std::vector<HostData> hosts;
    ParseHostListReply(packet.data.data(), packet.data.size(), m_GameType, hosts);
    for (HostData& host : hosts) {
        m_HostList.push_back(std::move(host));
        SendNetworkMessageToAll(kOnMasterServerEvent, kHostListReceived);
    }
}

void MasterServerInterface::OnIdentifier(const NetworkPacket& packet)
{
    uint32_t identifier = 0;
    if (!DecodeMasterServerIdentifier(packet.data.data(), packet.data.size(), identifier)) {
        VELTO_ERROR(
            "Ignored a truncated host identifier from the master server at %s", AddressToString(packet.sender).c_str());
        return;
    }
    LogAtLevel(1, "Received identifier %u from master server", identifier);
    SendNetworkMessageToAll(kOnMasterServerEvent, kRegistrationSucceeded);
    // From here SendHostUpdate targets this row and UnregisterHost can remove it.
    m_HostIdentifier = static_cast<int32_t>(identifier);
}

void MasterServerInterface::OnRedirect(const NetworkPacket& packet)
{
    SystemAddress master;
    SystemAddress facilitator;
    if (!DecodeMasterServerRedirect(packet.data.data(), packet.data.size(), master, facilitator)) {
        VELTO_ERROR(
            "Ignored a malformed redirection from the master server at %s", AddressToString(packet.sender).c_str());
        return;
    }
    NetworkManager* manager = GetNetworkManager();
    // Captured before m_Address is overwritten: the facilitator services and the close below both
    // need the old master's address.
    const SystemAddress previous = m_Address;
    if (manager != nullptr) {
        manager->GetServices().ChangeFacilitator(facilitator);
        manager->GetServices().SetPreviousMasterServerAddress(previous);
    }
    const std::string newMaster = AddressToString(master);
    // m_Host becomes the dotted text of the new address, so a later ResolveAddress yields this
    // host rather than the old name.
    m_Host = HostToString(master.host);
    m_Port = master.port;
    m_Address = master;
    // Any registration in progress with the old master is abandoned.
    m_ConnectingForRegistration = false;
    m_Registered = false;
    if (manager != nullptr && manager->IsServer()) {
        manager->GetPeer().CloseConnection(previous, true);
        LogAtLevel(1, "Redirecting master server host updates to %s", newMaster.c_str());
        LogAtLevel(1, "Changing facilitator location to %s", AddressToString(facilitator).c_str());
        for (int i = 0; i < kHostCellCount; ++i)
            m_HostCells[i] = MakeCell(i);   // the new master server has no row yet
        // The old master's row identifier means nothing to the new one, so the next update carries
        // no row ID.
        m_HostIdentifier = -1;
        // The old connection was just closed, so this starts a connect to the new master; the row
        // follows once it is accepted.
        SendHostUpdate();
        return;
    }
    LogAtLevel(1, "Redirecting master server host list queries to %s", newMaster.c_str());
    LogAtLevel(1, "Changing facilitator location to %s", AddressToString(facilitator).c_str());
    // Disconnect also clears m_QueryPending, so QueryHostList connects afresh to the new address.
    Disconnect();
    QueryHostList(m_GameType);
}

void MasterServerInterface::OnMessage(const NetworkPacket& packet)
{
    std::string text;
    // Malformed or empty messages are dropped silently; kept text is already printable and
    // bounded.
    if (DecodeMasterServerMessage(packet.data.data(), packet.data.size(), text))
        VELTO_LOG("Message from master server: %s", text.c_str());
}

}   // namespace Velto

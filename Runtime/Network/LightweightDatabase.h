#pragma once
#include "Runtime/Network/NetworkPeer.h"
#include "Runtime/Network/NetworkTypes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The lightweight-database protocol: a client reads, inserts, updates and
// removes rows of named tables on a database server over a peer connection
// (the master server keeps its host lists this way). Every frame starts with
// its identifier; integers are in network byte order; every count and size
// is checked against the bytes present, and anything malformed decodes false.
namespace Velto {

enum LightweightDatabaseMessageID : uint8_t {
    kIDDatabaseQueryReply = 78,   // server: the rows of a table
    kIDDatabaseUnknownTable = 79,   // server: no table of that name
    kIDDatabaseIncorrectPassword = 80,   // server: the table's password differs
    kIDDatabaseQuery = 81,   // client: every row of a table
    kIDDatabaseUpdateRow = 82,   // client: insert or update a row
    kIDDatabaseRemoveRow = 83,   // client: remove a row
};

using DatabaseProtocolVersion = std::array<uint8_t, 3>;

enum class DatabaseCellType : uint8_t { Numeric = 0, String = 1, Binary = 2 };

// One cell; an absent cell carries no value.
struct DatabaseCell {
    DatabaseCellType type = DatabaseCellType::Numeric;
    bool present = false;
    double number = 0.0;
    std::string bytes;   // the text of a string cell, the bytes of a binary one

    bool operator==(const DatabaseCell&) const = default;
};

// A cell written to a named column of a row.
struct DatabaseColumnCell {
    std::string column;
    DatabaseCell cell;
};

constexpr size_t kMaxDatabaseNameLength = 255;   // table, column and password

// [81][version 3][u8 length][table][u8 length][password]
struct DatabaseQuery {
    DatabaseProtocolVersion version {};
    std::string table;
    std::string password;
};
bool EncodeDatabaseQuery(const DatabaseQuery& query, std::vector<uint8_t>& outBytes);
bool DecodeDatabaseQuery(const uint8_t* data, size_t size, DatabaseQuery& outQuery);

// [82][version 3][u8 length][table][u8 length][password][u8 update mode]
// [u8 has row ID][u32 row ID, when it has one][u8 cell count]{[u8 length]
// [column][cell]}. A cell is [u8 type][u8 present] and, when present, a
// numeric's 8-byte double or a u32 length and the bytes.
struct DatabaseRowUpdate {
    DatabaseProtocolVersion version {};
    std::string table;
    std::string password;
    uint8_t updateMode = 1;
    bool hasRowID = false;   // without one the server inserts a new row
    uint32_t rowID = 0;
    std::vector<DatabaseColumnCell> cells;
};
bool EncodeDatabaseRowUpdate(const DatabaseRowUpdate& update, std::vector<uint8_t>& outBytes);
bool DecodeDatabaseRowUpdate(const uint8_t* data, size_t size, DatabaseRowUpdate& outUpdate);

// [83][u8 length][table][u8 length][password][u32 row ID]
struct DatabaseRowRemoval {
    std::string table;
    std::string password;
    uint32_t rowID = 0;
};
bool EncodeDatabaseRowRemoval(const DatabaseRowRemoval& removal, std::vector<uint8_t>& outBytes);
bool DecodeDatabaseRowRemoval(const uint8_t* data, size_t size, DatabaseRowRemoval& outRemoval);

// [78][u8 column count]{[u8 length][name][u8 type]}[u32 row count]
// {[u32 row ID]{[u8 present][value as in a cell]}} with one value per column.
struct DatabaseColumn {
    std::string name;
    DatabaseCellType type = DatabaseCellType::Numeric;
};
struct DatabaseRow {
    uint32_t rowID = 0;
    std::vector<DatabaseCell> cells;   // one per column, of the column's type
};
struct DatabaseTable {
    std::vector<DatabaseColumn> columns;
    std::vector<DatabaseRow> rows;
};
bool EncodeDatabaseQueryReply(const DatabaseTable& table, std::vector<uint8_t>& outBytes);
bool DecodeDatabaseQueryReply(const uint8_t* data, size_t size, DatabaseTable& outTable);

// The client's side, attached to a peer: the peer then passes the server's
// replies (78-80) on to Receive, where the caller reads them with
// DecodeDatabaseQueryReply. Requests go reliable and ordered on channel 0.
// Destroying a client leaves its peer as it is (the peer may be gone).
class LightweightDatabaseClient final : public NetworkPeerPlugin {
public:
    bool TakesIdentifier(uint8_t identifier) const override;

    // A client serves one peer at a time; attaching moves it.
    void Attach(NetworkPeer& peer);
    void Detach();
    NetworkPeer* GetPeer() const { return m_Peer; }

    bool QueryTable(const DatabaseQuery& query, const SystemAddress& server);
    bool UpdateRow(const DatabaseRowUpdate& update, const SystemAddress& server);
    bool RemoveRow(const DatabaseRowRemoval& removal, const SystemAddress& server);

private:
    bool Send(const std::vector<uint8_t>& bytes, const SystemAddress& server);

    NetworkPeer* m_Peer = nullptr;
};

}   // namespace Velto

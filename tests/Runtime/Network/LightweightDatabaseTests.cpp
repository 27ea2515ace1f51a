// The lightweight-database frames: round trips, and every truncation and
// overstated count refused; the peer passes replies on only to a client.
#include "Runtime/Network/LightweightDatabase.h"

#include "Runtime/Network/NetworkPeer.h"
#include "Runtime/Network/NetworkPeerFrames.h"
#include "Support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <thread>

namespace Velto::Testing {
namespace {

// Builds a cell whose payload matches its type and presence: only a present Numeric cell keeps the
// number, and only a present String or Binary cell keeps the bytes. Every other case gets 0.0 and
// an empty string, so an expected cell never carries data that its type or absence would not send.
DatabaseCell Cell(DatabaseCellType type, double number, std::string bytes, bool present = true)
{
    DatabaseCell cell;
    cell.type = type;
    cell.present = present;
    cell.number = type == DatabaseCellType::Numeric && present ? number : 0.0;
    cell.bytes = type != DatabaseCellType::Numeric && present ? std::move(bytes) : std::string();
    return cell;
}

// Three columns, one of each cell type. Row 7 has every cell present, including binary bytes with
// a leading zero byte; the explicit length 3 stops the string ending at that NUL. Row 9 mixes
// absent cells with a present empty string, so the round trip covers both absent and empty values.
DatabaseTable SampleTable()
{
    DatabaseTable table;
    table.columns
        = {{"n", DatabaseCellType::Numeric}, {"s", DatabaseCellType::String}, {"b", DatabaseCellType::Binary}};
    table.rows = {{7,
                      {Cell(DatabaseCellType::Numeric, 2.5, ""), Cell(DatabaseCellType::String, 0, "text"),
                          Cell(DatabaseCellType::Binary, 0, std::string("\0\1\2", 3))}},
        {9,
            {Cell(DatabaseCellType::Numeric, 0, "", false), Cell(DatabaseCellType::String, 0, ""),
                Cell(DatabaseCellType::Binary, 0, "", false)}}};
    return table;
}

// Every proper prefix of a frame is refused, and so is a frame with a byte more.
template <class Decoded, class Decode>
void ExpectOnlyTheWholeFrameDecodes(const std::vector<uint8_t>& bytes, Decode decode)
{
    // One output object serves every attempt, so the final successful decode also runs after a
    // string of refused ones into the same object.
    Decoded decoded;
    // Sizes 0 up to bytes.size() - 1: a 10-byte frame gives the empty input and nine prefixes, and
    // each must be refused.
    for (size_t size = 0; size < bytes.size(); ++size)
        EXPECT_FALSE(decode(bytes.data(), size, decoded)) << "prefix of " << size;
    // A copy with one extra zero byte at the end; refusing it shows the decoder wants the frame to
    // end exactly where its last field ends.
    std::vector<uint8_t> longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(decode(longer.data(), longer.size(), decoded));
    // The whole frame comes last, so the helper also fails if the decoder refuses valid input.
    EXPECT_TRUE(decode(bytes.data(), bytes.size(), decoded));
}

TEST(LightweightDatabaseTests, FramesRoundTrip)
{
    // Braced in order: version {2, 0, 0}, table name, password. The first encoded byte must be the
    // query identifier.
    DatabaseQuery query {{2, 0, 0}, "velto-test", "secret"};
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncodeDatabaseQuery(query, bytes));
    EXPECT_EQ(bytes[0], kIDDatabaseQuery);
    DatabaseQuery readQuery;
    ASSERT_TRUE(DecodeDatabaseQuery(bytes.data(), bytes.size(), readQuery));
    EXPECT_EQ(readQuery.version, query.version);
    EXPECT_EQ(readQuery.table, "velto-test");
    EXPECT_EQ(readQuery.password, "secret");
    ExpectOnlyTheWholeFrameDecodes<DatabaseQuery>(bytes, DecodeDatabaseQuery);

    DatabaseRowUpdate update;
    update.version = {2, 0, 0};
    update.table = "t";
    update.hasRowID = true;
    // 0xDEADBEEF has the top bit set, so the row ID must survive as a full unsigned 32-bit value.
    update.rowID = 0xDEADBEEF;
    // One cell per type, the String one absent; columns must come back in the same order as sent.
    update.cells = {{"a", Cell(DatabaseCellType::Numeric, -1.25, "")}, {"b", Cell(DatabaseCellType::Binary, 0, "xy")},
        {"c", Cell(DatabaseCellType::String, 0, "", false)}};
    ASSERT_TRUE(EncodeDatabaseRowUpdate(update, bytes));
    DatabaseRowUpdate readUpdate;
    ASSERT_TRUE(DecodeDatabaseRowUpdate(bytes.data(), bytes.size(), readUpdate));
    EXPECT_EQ(readUpdate.rowID, 0xDEADBEEFu);
    EXPECT_TRUE(readUpdate.hasRowID);
    ASSERT_EQ(readUpdate.cells.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(readUpdate.cells[i].column, update.cells[i].column);
        EXPECT_EQ(readUpdate.cells[i].cell, update.cells[i].cell);
    }
    ExpectOnlyTheWholeFrameDecodes<DatabaseRowUpdate>(bytes, DecodeDatabaseRowUpdate);

    // Aggregate order: table "t", an empty second field, row ID 5.
    ASSERT_TRUE(EncodeDatabaseRowRemoval({"t", "", 5}, bytes));
    DatabaseRowRemoval removal;
    ASSERT_TRUE(DecodeDatabaseRowRemoval(bytes.data(), bytes.size(), removal));
    EXPECT_EQ(removal.rowID, 5u);
    ExpectOnlyTheWholeFrameDecodes<DatabaseRowRemoval>(bytes, DecodeDatabaseRowRemoval);

    const DatabaseTable table = SampleTable();
    // The reply also carries the column list, but only the row IDs and cells are compared after
    // decoding.
    ASSERT_TRUE(EncodeDatabaseQueryReply(table, bytes));
    DatabaseTable readTable;
    ASSERT_TRUE(DecodeDatabaseQueryReply(bytes.data(), bytes.size(), readTable));
    ASSERT_EQ(readTable.rows.size(), 2u);
    EXPECT_EQ(readTable.rows[0].rowID, 7u);
    EXPECT_EQ(readTable.rows[0].cells, table.rows[0].cells);
    EXPECT_EQ(readTable.rows[1].cells, table.rows[1].cells);
    ExpectOnlyTheWholeFrameDecodes<DatabaseTable>(bytes, DecodeDatabaseQueryReply);
}

TEST(LightweightDatabaseTests, OverstatedCountsAreRefused)
{
    // Each hand-built frame is named by the flaw it carries: a count, length or flag that runs
    // past or outside what the bytes hold.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case kCases[] = {
        {"a row count past the bytes", {78, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"a text length past the bytes", {78, 1, 1, 's', 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0xFF, 0xFF, 0xFF, 0xFF, 'x'}},
        {"an unknown cell type", {78, 1, 1, 'x', 9, 0, 0, 0, 0}},
        {"a present flag of 2", {78, 1, 1, 'x', 0, 0, 0, 0, 1, 0, 0, 0, 1, 2}},
        {"a table name past the bytes", {81, 2, 0, 0, 200, 'a'}},
        {"a cell count past the bytes", {82, 2, 0, 0, 1, 't', 0, 1, 0, 200}},
        {"a has-row flag of 2", {82, 2, 0, 0, 1, 't', 0, 1, 2, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        DatabaseTable table;
        DatabaseQuery query;
        DatabaseRowUpdate update;
        // All three decoders see every case, so a frame written for one decoder is also checked
        // against the other two.
        EXPECT_FALSE(DecodeDatabaseQueryReply(c.bytes.data(), c.bytes.size(), table));
        EXPECT_FALSE(DecodeDatabaseQuery(c.bytes.data(), c.bytes.size(), query));
        EXPECT_FALSE(DecodeDatabaseRowUpdate(c.bytes.data(), c.bytes.size(), update));
    }
}

TEST(LightweightDatabaseTests, RepliesReachOnlyAPeerWithAClient)
{
    ConsoleCapture console;
    NetworkPeer server;
    NetworkPeer client;
    ASSERT_TRUE(server.Startup(4, 0, "127.0.0.1"));
    ASSERT_TRUE(client.Startup(1, 0, "127.0.0.1"));
    // The server's port is read back from GetOwnAddress rather than fixed in advance.
    ASSERT_TRUE(client.Connect("127.0.0.1", server.GetOwnAddress().port, ""));
    // Polls a peer for up to 3000 ms of peer time, yielding between tries, and returns null on
    // timeout; the ASSERT_NE checks then report it.
    const auto next = [](NetworkPeer& peer) {
        const uint64_t end = NetworkPeer::GetTime() + 3000;
        std::unique_ptr<NetworkPacket> packet;
        while ((packet = peer.Receive()) == nullptr && NetworkPeer::GetTime() < end)
            std::this_thread::yield();
        return packet;
    };
    std::unique_ptr<NetworkPacket> accepted = next(client);
    ASSERT_NE(accepted, nullptr);
    ASSERT_EQ(accepted->data[0], kIDConnectionRequestAccepted);
    ASSERT_NE(next(server), nullptr);   // 17
    // The client's address as the server addresses it: loopback 0x7F000001 with the client's own
    // port.
    const SystemAddress clientAddress {0x7F000001u, client.GetOwnAddress().port};
    const uint8_t reply[] = {kIDDatabaseUnknownTable};
    // Sent right after the reply on the same reliable ordered channel, so the marker arrives after
    // the reply. Receiving the marker first shows the reply was dropped, not late.
    const uint8_t marker[] = {200};
    const auto send = [&](const uint8_t* data) {
        return server.Send(data, 1, PacketPriority::High, PacketReliability::ReliableOrdered, 0, clientAddress, false);
    };
    ASSERT_TRUE(send(reply));
    ASSERT_TRUE(send(marker));
    std::unique_ptr<NetworkPacket> packet = next(client);
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(packet->data[0], 200) << "79 is dropped without a client";

    // Once a database client is attached, the same reply byte reaches the application.
    LightweightDatabaseClient databaseClient;
    databaseClient.Attach(client);
    ASSERT_TRUE(send(reply));
    packet = next(client);
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(packet->data[0], kIDDatabaseUnknownTable);
    // After Detach the reply is dropped again, which the marker shows the same way as before.
    databaseClient.Detach();
    ASSERT_TRUE(send(reply));
    ASSERT_TRUE(send(marker));
    packet = next(client);
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(packet->data[0], 200);
}

}   // namespace
}   // namespace Velto::Testing

#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Velto {

class SerializedFile;
class TypeTreeNode;

// Describes a serialized file for people: the header, the object table, the
// external references and every object's fields by name, read from the
// object's bytes with the type tree of its class built in memory. The bytes
// are untrusted: every count is checked against what remains.

// Text for an open file.
std::string DescribeSerializedFile(const SerializedFile& file);

// The fields of one object's bytes; objectPosition is the absolute stream
// position of its first byte (alignment follows the stream). Appends a note
// when the tree does not consume exactly the bytes.
std::string DescribeObjectFields(const TypeTreeNode& root, const std::vector<uint8_t>& bytes, size_t objectPosition);

// Opens the file at path and describes it. False, with one line naming the
// reason in outError, when the file cannot be read or is refused.
bool InspectSerializedFile(const std::string& path, std::string& outText, std::string& outError);

// Readies the class registry once, as the player does at start-up.
void InitializeObjectModelForTools();

} // namespace Velto

/*
 * Prints what a serialized file holds: its header, object table and external references, then the
 * field values of each live object. TreeWalker reads an object's bytes in the order of a type tree
 * generated from a fresh object of the same class, so the fields shown follow the current code's
 * layout. FirstErrorCapture turns the engine's first logged error into text. It is used both when
 * opening the file and when replaying a texture's read to show why loading would refuse it. main
 * calls InitializeObjectModelForTools before InspectSerializedFile.
 */
#include "SerializedFileInspector.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Misc/RegisterClassTypes.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/StreamByteSource.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/TransferMetaFlags.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeNode.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace Velto {

namespace {

// Arrays longer than this print their first elements only.
constexpr int32_t kMaxPrintedElements = 16;

// Walks an object's bytes along its type tree.
class TreeWalker {
public:
    // objectPosition is the object's offset in the whole file. Alignment is measured from there,
    // so an object at an offset that is not a multiple of 4 pads as it does in the file.
    TreeWalker(const std::vector<uint8_t>& bytes, size_t objectPosition)
        : m_Bytes(bytes), m_ObjectPosition(objectPosition)
    {
    }

    // The fields below the root, one per line.
    void WalkRoot(const TypeTreeNode& root)
    {
        // The root itself is not printed. Its children start at depth 1, and the walk stops at the
        // first field whose bytes run out.
        for (const TypeTreeNode& child : root.children) {
            if (!WalkNode(child, 1, child.fieldName))
                break;
        }
    }
    size_t Consumed() const { return m_Position; }
    bool Failed() const { return m_Failed; }
    std::string& Text() { return m_Text; }

private:
    template<class T>
    bool Read(T& value)
    {
        // m_Position never exceeds the byte count, so the subtraction cannot wrap. After one
        // failure, every later read fails too.
        if (m_Failed || sizeof(T) > m_Bytes.size() - m_Position)
            return Fail();
        std::memcpy(&value, m_Bytes.data() + m_Position, sizeof(T));
        m_Position += sizeof(T);
        return true;
    }
    bool Fail()
    {
        // The marker is written once, at the first shortfall, however many reads fail after it.
        if (!m_Failed)
            m_Text += "  (the bytes end here)\n";
        m_Failed = true;
        return false;
    }
    void Align()
    {
        const size_t absolute = m_ObjectPosition + m_Position;
        // Example: at absolute offset 13 the padding is 3, giving 16; at 16 it is 0. The clamp
        // keeps the position from moving past the end of a truncated object.
        const size_t padding = (4 - (absolute & 3)) & 3;
        m_Position = std::min(m_Bytes.size(), m_Position + padding);
    }
    void Line(int depth, const std::string& label, const std::string& value)
    {
        // Two spaces of indent per depth level. A line without a value is a compound field's
        // heading.
        m_Text.append(static_cast<size_t>(depth) * 2, ' ');
        m_Text += label;
        if (!value.empty())
            m_Text += " = " + value;
        m_Text += '\n';
    }
    static std::string Label(const TypeTreeNode& node, const std::string& name)
    {
        return name + " (" + node.typeName + ")";
    }

    // One value of type T shown through format (as a Shown); false when its
    // bytes are missing.
    template<class T, class Shown = T>
    bool ReadShown(const char* format, std::string& outValue)
    {
        T value;
        if (!Read(value))
            return false;
        // float is widened to double and small integers to int or unsigned, the types printf-style
        // formats take after promotion. %.9g and %.17g give enough digits to read the exact float
        // or double back.
        outValue = FormatString(format, static_cast<Shown>(value));
        return true;
    }

    // A leaf value as text; false when its bytes are missing.
    bool ReadLeaf(const TypeTreeNode& node, std::string& outValue)
    {
        const std::string& type = node.typeName;
        if (type == "float")
            return ReadShown<float, double>("%.9g", outValue);
        if (type == "double")
            return ReadShown<double>("%.17g", outValue);
        if (type == "int" || type == "SInt32")
            return ReadShown<int32_t>("%d", outValue);
        if (type == "UInt32" || type == "unsigned int")
            return ReadShown<uint32_t>("%u", outValue);
        if (type == "SInt16")
            return ReadShown<int16_t, int>("%d", outValue);
        if (type == "UInt16")
            return ReadShown<uint16_t, unsigned>("%u", outValue);
        if (type == "UInt8" || type == "char")
            return ReadShown<uint8_t, unsigned>("%u", outValue);
        if (type == "bool") {
            uint8_t v;
            if (!Read(v))
                return false;
            // Any other byte value is shown as a number; for example, 2 prints as "2 (not 0 or
            // 1)".
            outValue = v == 0 ? "false" : (v == 1 ? "true" : FormatString("%u (not 0 or 1)", v));
            return true;
        }
        // A leaf of another type: its bytes.
        const size_t size = node.byteSize > 0 ? static_cast<size_t>(node.byteSize) : 0;
        if (size > m_Bytes.size() - m_Position)
            return Fail();
        for (size_t i = 0; i < size; ++i)
            outValue += FormatString("%02x", m_Bytes[m_Position + i]);
        m_Position += size;
        return true;
    }

    // labelNode names the field (the string node for the characters of a string).
    bool WalkArray(const TypeTreeNode& node, int depth, const std::string& name, const TypeTreeNode& labelNode)
    {
        int32_t count = 0;
        // The array node's first child is the count and its second the element type; the count is
        // read as a signed 32-bit integer.
        if (node.children.size() < 2 || !Read(count))
            return Fail();
        const TypeTreeNode& element = *std::next(node.children.begin());
        const size_t minimumSize = element.byteSize > 0 ? static_cast<size_t>(element.byteSize) : 1;
        // A variable-size element counts as at least 1 byte, so an impossible count is rejected
        // before any element is walked. For example, 1000 four-byte elements need 4000 bytes left.
        if (count < 0 || static_cast<uint64_t>(count) * minimumSize > m_Bytes.size() - m_Position) {
            Line(depth, Label(labelNode, name), FormatString("count %d does not fit in the bytes left", count));
            return Fail();
        }
        // char arrays print as one quoted string and UInt8 arrays as a hex preview of at most 16
        // bytes. Both consume all count bytes at once.
        if (element.typeName == "char" || element.typeName == "UInt8") {
            const char* const begin = reinterpret_cast<const char*>(m_Bytes.data() + m_Position);
            std::string value;
            if (element.typeName == "char") {
                value = "\"" + std::string(begin, static_cast<size_t>(count)) + "\"";
            } else {
                value = FormatString("%d bytes:", count);
                for (int32_t i = 0; i < std::min(count, kMaxPrintedElements); ++i)
                    value += FormatString(" %02x", static_cast<uint8_t>(begin[i]));
                if (count > kMaxPrintedElements)
                    value += " ...";
            }
            m_Position += static_cast<size_t>(count);
            Line(depth, Label(labelNode, name), value);
            return true;
        }
        Line(depth, Label(labelNode, name), FormatString("%d elements", count));
        for (int32_t i = 0; i < count; ++i) {
            const bool printed = i < kMaxPrintedElements;
            std::string saved;
            // Elements past the 16th are still walked so the position moves past them. Their lines
            // go into a scratch string that the second swap drops.
            if (!printed)
                saved.swap(m_Text);
            const bool ok = WalkNode(element, depth + 1, FormatString("[%d]", i));
            if (!printed)
                saved.swap(m_Text);
            if (!ok)
                return false;
        }
        // A single "..." line stands for the elements not shown.
        if (count > kMaxPrintedElements)
            Line(depth + 1, "...", "");
        return true;
    }

    bool WalkNode(const TypeTreeNode& node, int depth, const std::string& name)
    {
        bool ok = true;
        if (node.isArray != 0) {
            ok = WalkArray(node, depth, name, node);
        } else if (node.typeName.rfind("PPtr<", 0) == 0 && node.children.size() == 2) {
            int32_t fileID = 0;
            int32_t pathID = 0;
            ok = Read(fileID) && Read(pathID);
            if (ok)
                Line(depth, Label(node, name), FormatString("file %d, path %d", fileID, pathID));
        } else if (node.typeName == "string" && node.children.size() == 1 && node.children.front().isArray != 0) {
            const TypeTreeNode& characters = node.children.front();
            // The string node labels the line, so it shows "string" as its type. The character
            // array's own align flag is applied before the string node's flag below.
            ok = WalkArray(characters, depth, name, node);
            if (ok && (characters.metaFlags & kMetaFlagAlignAfter) != 0)
                Align();
        } else if (node.children.empty()) {
            std::string value;
            ok = ReadLeaf(node, value);
            if (ok)
                Line(depth, Label(node, name), value);
        } else {
            Line(depth, Label(node, name), "");
            for (const TypeTreeNode& child : node.children) {
                if (!(ok = WalkNode(child, depth + 1, child.fieldName)))
                    break;
            }
        }
        // Alignment follows the node's whole content, and only when its walk succeeded.
        if (ok && (node.metaFlags & kMetaFlagAlignAfter) != 0)
            Align();
        return ok;
    }

    // Held by reference, so the byte vector must outlive the walker.
    const std::vector<uint8_t>& m_Bytes;
    size_t m_ObjectPosition;
    size_t m_Position = 0;
    bool m_Failed = false;
    std::string m_Text;
};

// The type tree of a class, built from a fresh object of it; false for
// classes that have no factory.
bool BuildClassTypeTree(ClassID classID, TypeTreeNode& outRoot)
{
    // The object exists only to generate the type tree and is deleted straight after.
    Object* const object = CreateObjectOfClass(classID);
    if (object == nullptr)
        return false;
    GenerateTypeTree(*object, outRoot);
    DeleteObjectInstance(object);
    return true;
}

std::string ClassLabel(ClassID classID)
{
    const std::string& name = ClassIDToName(classID);
    // For example, an ID with no registered name prints as "unknown class (ID)".
    return FormatString("%s (%d)", name.empty() ? "unknown class" : name.c_str(), classID);
}

// The first error reported while it lives, newlines folded into spaces. An
// inner capture takes the reports until it ends; the outer one then has them again.
class FirstErrorCapture {
public:
    // Each capture becomes current when constructed and remembers the one it replaced, so captures
    // nest. The callback is registered every time.
    FirstErrorCapture() : m_Outer(s_Current)
    {
        s_Current = this;
        SetLogMessageCallback(&FirstErrorCapture::OnLog, true);
    }
    ~FirstErrorCapture()
    {
        // The log callback is removed only when the outermost capture ends.
        s_Current = m_Outer;
        if (m_Outer == nullptr)
            SetLogMessageCallback(nullptr, false);
    }
    FirstErrorCapture(const FirstErrorCapture&) = delete;
    FirstErrorCapture& operator=(const FirstErrorCapture&) = delete;

    const std::string& Message() const { return m_Message; }

private:
    static void OnLog(const std::string& message, const std::string&, LogType type)
    {
        // Only errors count, and only the first one; later reports are ignored.
        if (s_Current == nullptr || type != kLogTypeError || !s_Current->m_Message.empty())
            return;
        std::string line = message;
        while (!line.empty() && line.back() == '\n')
            line.pop_back();
        // Example: "bad size\nin file\n" becomes "bad size in file".
        std::replace(line.begin(), line.end(), '\n', ' ');
        s_Current->m_Message = line;
    }

    FirstErrorCapture* m_Outer;
    std::string m_Message;
    static inline FirstErrorCapture* s_Current = nullptr;
};

// What the engine says when it reads the bytes of a texture it refuses
// (empty when it takes them, and for every other class).
std::string TextureRefusal(ClassID classID, const std::vector<uint8_t>& bytes, size_t objectPosition)
{
    // Classes not derived from Texture2D are not replayed at all.
    if (!IsDerivedFromClassID(classID, ClassIDs::Texture2D))
        return std::string();
    Object* const object = CreateObjectOfClass(classID);
    if (object == nullptr)
        return std::string();
    FirstErrorCapture capture;
    {
        MemoryReadSource source(bytes.data(), bytes.size(), objectPosition);
        StreamReadTransfer transfer(source, 0);
        // The object's own read runs over the object's bytes, and the first error it logs is taken
        // as the refusal.
        object->TransferRead(transfer);
    }
    DeleteObjectInstance(object);
    return capture.Message();
}

} // namespace

void InitializeObjectModelForTools()
{
    // The static's initialiser runs once, so later calls do not initialise the object model again.
    static const bool initialized = [] {
        InitializeObjectModel();
        return true;
    }();
    (void)initialized;
}

std::string DescribeObjectFields(const TypeTreeNode& root, const std::vector<uint8_t>& bytes, size_t objectPosition)
{
    TreeWalker walker(bytes, objectPosition);
    walker.WalkRoot(root);
    std::string text = std::move(walker.Text());
    // A successful walk that stops short shows how much the fields account for, for example 40 of
    // 48 bytes.
    if (!walker.Failed() && walker.Consumed() != bytes.size())
        text += FormatString("  (the fields use %zu of the %zu bytes)\n", walker.Consumed(), bytes.size());
    return text;
}

std::string DescribeSerializedFile(const SerializedFile& file)
{
    const SerializedFileHeader& header = file.GetHeader();
    std::string text;
    text += FormatString("Serialized file %s\n", file.GetPathName().c_str());
    text += FormatString("  version %d, file size %u, metadata size %d, data offset %u, %s\n", header.version,
                         header.fileSize, header.metadataSize, header.dataOffset,
                         header.endianness == 0 ? "little-endian" : "big-endian");
    text += FormatString("  engine version \"%s\", target platform %d, type trees %s\n", header.engineVersion.c_str(),
                         file.GetTargetPlatform(), header.typeTreeFlag != 0 ? "yes" : "no");

    const std::vector<SerializedFile::ObjectTableEntry>& table = file.GetObjectTable();
    text += FormatString("Objects: %zu\n", table.size());
    for (const SerializedFile::ObjectTableEntry& entry : table) {
        // Byte ranges print as start..start+size within the file.
        text += FormatString("  path ID %d: %s, bytes %u..%u, type ID %d%s\n", entry.pathID,
                             ClassLabel(entry.classID).c_str(), entry.byteStart, entry.byteStart + entry.byteSize,
                             entry.typeID, entry.destroyed != 0 ? ", destroyed" : "");
    }
    const std::vector<FileIdentifier>& externals = file.GetExternalReferences();
    text += FormatString("External files: %zu\n", externals.size());
    for (size_t i = 0; i < externals.size(); ++i)
        text += FormatString("  file ID %zu: \"%s\"\n", i + 1, externals[i].pathName.c_str());

    // Destroyed objects appear in the table above but get no field listing.
    for (const SerializedFile::ObjectTableEntry& entry : table) {
        if (entry.destroyed != 0)
            continue;
        text += FormatString("Object %d: %s, %u bytes\n", entry.pathID, ClassLabel(entry.classID).c_str(),
                             entry.byteSize);
        std::vector<uint8_t> bytes;
        TypeTreeNode root;
        // Without the object's bytes or a class factory there is no type tree to walk, so the
        // object is named but not described.
        if (!file.ReadObjectBytes(entry.pathID, bytes) || !BuildClassTypeTree(entry.classID, root)) {
            text += "  (no field list for this class)\n";
            continue;
        }
        text += DescribeObjectFields(root, bytes, entry.byteStart);
        // Empty for non-textures and for textures whose read logged no error, so the line below
        // appears only for a refusal.
        const std::string refusal = TextureRefusal(entry.classID, bytes, entry.byteStart);
        if (!refusal.empty())
            text += "  (refused when loaded: " + refusal + ")\n";
    }
    return text;
}

bool InspectSerializedFile(const std::string& path, std::string& outText, std::string& outError)
{
    outText.clear();
    outError.clear();
    // Checked first, so a missing path gets its own message instead of whatever OpenFromFile would
    // log.
    if (!RegularFileExists(path)) {
        outError = "no such file: " + path;
        return false;
    }
    // Lives through the whole inspection, so the captures made for texture replays nest inside it.
    FirstErrorCapture capture;
    SerializedFile file;
    if (!file.OpenFromFile(path, nullptr, 16384, 2, 0)) {
        // The engine's first logged error is preferred; the generic message is used only when
        // nothing was logged.
        outError = capture.Message().empty() ? "the file is not a serialized file: " + path : capture.Message();
        return false;
    }
    outText = DescribeSerializedFile(file);
    return true;
}

} // namespace Velto

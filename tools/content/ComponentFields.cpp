/*
 * Sets one serialized field of an object from the words of a set line by passing the object
 * through its own serialization. SetSerializedField builds the object's type tree, writes the
 * object to a byte stream, and hands both to FieldRewriter. The rewriter walks the top-level
 * fields in order, copying the bytes of each one. For the named field it skips the old value and
 * encodes a new one from the words, turning reference words into instance IDs through the caller's
 * resolver. The new bytes are read back into the object only when the rewrite succeeds, so a
 * refused line leaves the object as it was.
 */
#include "ComponentFields.h"

#include "SceneLineReader.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/StreamByteSource.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TransferMetaFlags.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeNode.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <span>

namespace Velto {

namespace {

// "PPtr<Material>" reads "a material name", "PPtr<GameObject>" "a game object name".
std::string DescribeReference(const std::string& typeName)
{
    // Strips "PPtr<" and the closing ">": "PPtr<Material>" (14 characters) gives substr(5, 8),
    // which is "Material".
    std::string className = typeName.substr(5, typeName.size() - 6);
    if (!className.empty() && className[0] == '$')
        className.erase(0, 1);
    std::string words;
    for (size_t i = 0; i < className.size(); ++i) {
        const char c = className[i];
        const bool upper = c >= 'A' && c <= 'Z';
        // A space goes before a capital only when the character before it is not a capital, so
        // "GameObject" becomes "game object" while a run of capitals stays one word.
        if (upper && i > 0 && !(className[i - 1] >= 'A' && className[i - 1] <= 'Z'))
            words += ' ';
        words += upper ? static_cast<char>(c - 'A' + 'a') : c;
    }
    // The article follows the first letter, so "AudioClip" gives "an audio clip name".
    const bool vowel = !words.empty() && std::strchr("aeiou", words[0]) != nullptr;
    return std::string(vowel ? "an " : "a ") + words + " name";
}

// Copies an object's bytes along its type tree into a new stream, with one
// top-level field's value taken from words instead. Input and output align
// each on its own positions (a new value may change a field's size).
class FieldRewriter {
public:
    // The resolver is held by reference, so it must outlive the rewriter; SetSerializedField keeps
    // it alive for the whole call.
    FieldRewriter(std::span<const uint8_t> input, const FieldReferenceResolver& resolve)
        : m_Input(input), m_Resolve(resolve)
    {
    }

    bool Rewrite(const TypeTreeNode& root, const std::string& fieldName, const std::vector<std::string>& words)
    {
        bool found = false;
        for (const TypeTreeNode& child : root.children) {
            // Only the first child with the name is replaced; a later child with the same name is
            // copied unchanged.
            if (child.fieldName == fieldName && !found) {
                found = true;
                m_FieldName = fieldName;
                size_t next = 0;
                // The old value is skipped first so that the input position reaches the next
                // field. The new value then goes to the output, where its size may differ from the
                // old one.
                if (!SkipNode(child) || !EncodeNode(child, words, next))
                    return false;
                // Words left over after the field's value is encoded are refused rather than
                // ignored, e.g. two words given for a float field.
                if (next != words.size())
                    return Fail(QuotedWord(fieldName) + " takes fewer values than given");
            } else if (!CopyNode(child)) {
                return false;
            }
        }
        if (!found)
            return Fail("the class has no serialized field " + QuotedWord(fieldName));
        return true;
    }

    const std::vector<uint8_t>& Output() const { return m_Output; }
    const std::string& Error() const { return m_Error; }

private:
    bool Fail(const std::string& message)
    {
        // Only the first message is kept. Nested walks fail back through several callers, and a
        // later message would otherwise overwrite the specific reason.
        if (m_Error.empty())
            m_Error = message;
        return false;
    }

    // ---- Input ----
    bool Take(size_t size, const uint8_t*& outBytes)
    {
        // The size is compared with the remaining bytes rather than with position plus size, so a
        // huge size cannot wrap around. AlignInput clamps m_Position to the input, which keeps
        // this subtraction valid.
        if (size > m_Input.size() - m_Position)
            return Fail("the object's bytes end early");
        outBytes = m_Input.data() + m_Position;
        m_Position += size;
        return true;
    }
    bool ReadCount(int32_t& outCount)
    {
        const uint8_t* bytes = nullptr;
        if (!Take(sizeof(int32_t), bytes))
            return false;
        std::memcpy(&outCount, bytes, sizeof(outCount));
        return outCount >= 0 || Fail("a negative array size");
    }
    // Rounds up to the next multiple of four, clamped to the input's end: position 5 becomes 8,
    // and position 8 stays 8.
    void AlignInput() { m_Position = std::min(m_Input.size(), (m_Position + 3) & ~size_t(3)); }

    // ---- Output ----
    void Put(const void* bytes, size_t size)
    {
        const auto* first = static_cast<const uint8_t*>(bytes);
        m_Output.insert(m_Output.end(), first, first + size);
    }
    // Pads with zero bytes to the next multiple of four, counted on the output's own length,
    // because a rewritten field may have shifted it against the input.
    void AlignOutput() { m_Output.resize((m_Output.size() + 3) & ~size_t(3), 0); }

    static bool AlignsAfter(const TypeTreeNode& node) { return (node.metaFlags & kMetaFlagAlignAfter) != 0; }
    static bool IsReference(const TypeTreeNode& node)
    {
        // A reference is recognised by its type name and its two children, and is moved as 8 bytes
        // whatever its children say.
        return node.typeName.rfind("PPtr<", 0) == 0 && node.children.size() == 2;
    }
    static const TypeTreeNode* ArrayElement(const TypeTreeNode& node)
    {
        // The array node's second child describes its elements; the first child is not used here.
        return node.isArray != 0 && node.children.size() == 2 ? &*std::next(node.children.begin()) : nullptr;
    }

    // Walks one value of the input, copying it to the output when copy is set.
    bool WalkNode(const TypeTreeNode& node, bool copy)
    {
        bool ok = true;
        if (node.isArray != 0) {
            const TypeTreeNode* const element = ArrayElement(node);
            int32_t count = 0;
            if (element == nullptr || !ReadCount(count))
                return Fail("an array without its size");
            if (copy)
                Put(&count, sizeof(count));
            for (int32_t i = 0; i < count && ok; ++i)
                ok = WalkNode(*element, copy);
        } else if (IsReference(node) || node.children.empty()) {
            // A leaf moves its byteSize bytes, and a negative byteSize counts as zero.
            const size_t size = IsReference(node) ? 8 : static_cast<size_t>(std::max(node.byteSize, 0));
            const uint8_t* bytes = nullptr;
            ok = Take(size, bytes);
            if (ok && copy)
                Put(bytes, size);
        } else {
            for (const TypeTreeNode& child : node.children) {
                if (!(ok = WalkNode(child, copy)))
                    break;
            }
        }
        // Alignment applies after the whole node, arrays included. When copying, both streams are
        // aligned, each on its own position.
        if (ok && AlignsAfter(node)) {
            AlignInput();
            if (copy)
                AlignOutput();
        }
        return ok;
    }
    bool CopyNode(const TypeTreeNode& node) { return WalkNode(node, true); }
    bool SkipNode(const TypeTreeNode& node) { return WalkNode(node, false); }

    // ---- New values ----
    bool NextWord(const std::vector<std::string>& words, size_t& next, const TypeTreeNode& node, std::string& outWord)
    {
        if (next >= words.size())
            return Fail("too few values for " + QuotedWord(node.fieldName) + " (" + node.typeName + ")");
        outWord = words[next++];
        return true;
    }

    template<class T>
    bool PutInteger(const std::string& word, const TypeTreeNode& node)
    {
        errno = 0;
        char* end = nullptr;
        // Base 0 accepts decimal, "0x" hex and leading-zero octal, so "0x10" gives 16 and "010"
        // gives 8.
        const long long value = std::strtoll(word.c_str(), &end, 0);
        // The whole word must be used and the value must fit T. For example, "300" for a UInt8
        // field fails with "from 0 to 255", and "-1" fails for any unsigned type.
        if (errno != 0 || end == word.c_str() || *end != '\0' || value < std::numeric_limits<T>::min() ||
            value > static_cast<long long>(std::numeric_limits<T>::max()))
            return Fail(QuotedWord(word) + " for " + QuotedWord(node.fieldName) + ": expected a whole number from " +
                        std::to_string(std::numeric_limits<T>::min()) + " to " +
                        std::to_string(std::numeric_limits<T>::max()));
        const T stored = static_cast<T>(value);
        Put(&stored, sizeof(stored));
        return true;
    }

    bool EncodeLeaf(const TypeTreeNode& node, const std::string& word)
    {
        const std::string& type = node.typeName;
        if (type == "float" || type == "double") {
            char* end = nullptr;
            // Any text that strtod reads in full is accepted; a float field stores the value
            // narrowed to single precision.
            const double value = std::strtod(word.c_str(), &end);
            if (end == word.c_str() || *end != '\0')
                return Fail(QuotedWord(word) + " for " + QuotedWord(node.fieldName) + ": expected a number");
            if (type == "float") {
                const float stored = static_cast<float>(value);
                Put(&stored, sizeof(stored));
            } else {
                Put(&value, sizeof(value));
            }
            return true;
        }
        if (type == "bool") {
            if (word != "true" && word != "false")
                return Fail(QuotedWord(node.fieldName) + " takes true or false, not " + QuotedWord(word));
            // Stored as one byte, 1 or 0, and only the exact words true and false are accepted.
            const uint8_t stored = word == "true" ? 1 : 0;
            Put(&stored, 1);
            return true;
        }
        if (type == "int" || type == "SInt32")
            return PutInteger<int32_t>(word, node);
        if (type == "UInt32" || type == "unsigned int")
            return PutInteger<uint32_t>(word, node);
        if (type == "SInt16")
            return PutInteger<int16_t>(word, node);
        if (type == "UInt16")
            return PutInteger<uint16_t>(word, node);
        if (type == "UInt8")
            return PutInteger<uint8_t>(word, node);
        if (type == "SInt8" || type == "char")
            return PutInteger<int8_t>(word, node);
        return Fail(QuotedWord(node.fieldName) + " is of type " + type + ", which a set line cannot give");
    }

    bool EncodeNode(const TypeTreeNode& node, const std::vector<std::string>& words, size_t& next)
    {
        bool ok = true;
        std::string word;
        // A string takes one word, written as its length in an int32 followed by its bytes with no
        // terminator. The padding after the bytes follows the alignment flag of the string's inner
        // array node.
        if (node.typeName == "string" && node.children.size() == 1) {
            ok = NextWord(words, next, node, word);
            if (ok) {
                const int32_t count = static_cast<int32_t>(word.size());
                Put(&count, sizeof(count));
                Put(word.data(), word.size());
                if (AlignsAfter(node.children.front()))
                    AlignOutput();
            }
        } else if (node.isArray != 0) {
            // The array takes every word left, element after element.
            const TypeTreeNode* const element = ArrayElement(node);
            if (element == nullptr)
                return Fail(QuotedWord(node.fieldName) + " is an array without elements");
            // The count is written as zero first and patched at countAt once the loop knows how
            // many elements it encoded. With no words left, the array becomes empty.
            const size_t countAt = m_Output.size();
            int32_t count = 0;
            Put(&count, sizeof(count));
            while (ok && next < words.size()) {
                ok = EncodeNode(*element, words, next);
                ++count;
            }
            std::memcpy(m_Output.data() + countAt, &count, sizeof(count));
        } else if (IsReference(node)) {
            ok = NextWord(words, next, node, word);
            std::string reason;
            // The resolver returns 0 for a name it cannot place, optionally with a reason. Without
            // a reason, the message names what was expected, e.g. "expected a material name".
            const InstanceID instanceID = ok ? m_Resolve(word, node.typeName, reason) : 0;
            if (ok && instanceID == 0)
                ok = Fail(QuotedWord(word) + " for " + QuotedWord(m_FieldName) + ": " +
                          (reason.empty() ? "expected " + DescribeReference(node.typeName) : reason));
            // The new reference fills the same 8 bytes as the old one: the resolved instance ID
            // and then a zero.
            const int32_t pair[2] = {instanceID, 0};
            if (ok)
                Put(pair, sizeof(pair));
        } else if (node.children.empty()) {
            ok = NextWord(words, next, node, word) && EncodeLeaf(node, word);
        } else {
            // A composite value takes words for its children in child order, e.g. a field with
            // three float children takes three words.
            for (const TypeTreeNode& child : node.children) {
                if (!(ok = EncodeNode(child, words, next)))
                    break;
            }
        }
        if (ok && AlignsAfter(node))
            AlignOutput();
        return ok;
    }

    std::span<const uint8_t> m_Input;
    size_t m_Position = 0;
    std::vector<uint8_t> m_Output;
    const FieldReferenceResolver& m_Resolve;
    std::string m_Error;
    std::string m_FieldName;   // the top-level field being given new values
};

} // namespace

bool SetSerializedField(Object& object, const std::string& fieldName, const std::vector<std::string>& words,
                        const FieldReferenceResolver& resolve, std::string& outError)
{
    TypeTreeNode root;
    GenerateTypeTree(object, root);
    MemoryWriteSink sink;
    {
        // The write transfer is flushed and destroyed in its own scope before the sink's bytes are
        // copied, so the copy sees the whole stream.
        StreamWriteTransfer transfer(sink, 0);
        object.TransferWrite(transfer);
        transfer.Flush();
    }
    const std::vector<uint8_t> bytes(sink.GetBytes().begin(), sink.GetBytes().end());
    FieldRewriter rewriter(bytes, resolve);
    // On failure the object is never read from, so its values stay unchanged and outError gets the
    // rewriter's first message.
    if (!rewriter.Rewrite(root, fieldName, words)) {
        outError = rewriter.Error();
        return false;
    }
    MemoryReadSource source(rewriter.Output().data(), rewriter.Output().size());
    StreamReadTransfer transfer(source, 0);
    // The object takes its values from the rewritten stream as it would on load. Every field other
    // than the named one comes back with the bytes it was written with.
    object.TransferRead(transfer);
    return true;
}

} // namespace Velto

#pragma once
#include <cstdint>
#include <set>
#include <string>

namespace Velto::ShaderText {

// The messages of one shader text: errors and warnings of the scanner, the
// parser, the conversion and the GPU program loader, ordered by line (-1
// first) and then by text. A message already present with the same line and
// text is not added again.
class ShaderErrors {
public:
    struct Entry {
        std::string message;
        int32_t line = -1;   // -1: no line
        bool warning = false;
        bool keep = false;

        bool operator<(const Entry& other) const
        {
            return line != other.line ? line < other.line : message < other.message;
        }
    };
    using Entries = std::set<Entry>;

    void AddMessage(const std::string& message, int32_t line, bool warning, bool keep = false);
    bool HasErrors() const;
    // Removes every entry whose keep flag is clear.
    void ClearTransient();
    void Clear() { m_Entries.clear(); }

    const Entries& GetEntries() const { return m_Entries; }
    bool IsEmpty() const { return m_Entries.empty(); }

private:
    Entries m_Entries;
};

} // namespace Velto::ShaderText

/*
 * Keeps the message set of one shader text: it adds entries, reports whether any non-warning entry
 * exists, and drops entries not marked to keep.
 */
#include "External/shadertext/Library/shadererrors.h"

namespace Velto::ShaderText {

void ShaderErrors::AddMessage(const std::string& message, int32_t line, bool warning, bool keep)
{
    // An entry with the same line and text as an existing one is ignored, and the first entry's
    // flags stay.
    m_Entries.insert(Entry{message, line, warning, keep});
}

bool ShaderErrors::HasErrors() const
{
    for (const Entry& entry : m_Entries) {
        if (!entry.warning)
            return true;
    }
    return false;
}

void ShaderErrors::ClearTransient()
{
    for (auto it = m_Entries.begin(); it != m_Entries.end();) {
        if (it->keep)
            ++it;
        else
            it = m_Entries.erase(it);
    }
}

} // namespace Velto::ShaderText

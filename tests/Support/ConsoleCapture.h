#pragma once
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/RepeatedLogReports.h"

#include <cstdio>
#include <string>
#include <vector>

namespace Velto::Testing {

// How many times needle stands in text from position from on.
inline int CountOf(const std::string& text, const std::string& needle, size_t from = 0)
{
    int count = 0;
    for (size_t at = text.find(needle, from); at != std::string::npos; at = text.find(needle, at + 1))
        ++count;
    return count;
}

// Captures everything the engine writes to the console, and every report that
// reaches the log callback, while it lives. A fresh console has seen no report:
// the reports of earlier tests are no repeats (their pending summaries are
// written where the console was before).
class ConsoleCapture {
public:
    struct Report {
        std::string message;
        std::string stackTrace;
        LogType type;
    };

    ConsoleCapture()
    {
        WriteAllLogSummaries();
        m_File = std::tmpfile();
        SetConsoleStreamOverride(m_File);
        s_Current = this;
        SetLogMessageCallback(&ConsoleCapture::OnLog, true);
    }
    ~ConsoleCapture()
    {
        SetLogMessageCallback(nullptr, false);
        s_Current = nullptr;
        SetConsoleStreamOverride(nullptr);
        std::fclose(m_File);
    }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    // Everything written to the console so far.
    std::string Text() const
    {
        std::fflush(m_File);
        const long size = std::ftell(m_File);
        std::string text(static_cast<size_t>(size), '\0');
        std::rewind(m_File);
        const size_t read = std::fread(text.data(), 1, text.size(), m_File);
        text.resize(read);
        std::fseek(m_File, 0, SEEK_END);
        return text;
    }
    bool Contains(const std::string& needle) const { return Text().find(needle) != std::string::npos; }
    // How often the text occurs in the console.
    int Count(const std::string& needle) const { return CountOf(Text(), needle); }
    const std::vector<Report>& Reports() const { return m_Reports; }
    // How many reports that reached the log callback, from the one of that
    // index on, hold the text. Each repeat of a report is among them, where
    // the console has its text once and then its count.
    int CountReports(const std::string& needle, size_t from = 0) const
    {
        int count = 0;
        for (size_t i = from; i < m_Reports.size(); ++i)
            count += m_Reports[i].message.find(needle) != std::string::npos ? 1 : 0;
        return count;
    }

private:
    static void OnLog(const std::string& message, const std::string& stackTrace, LogType type)
    {
        if (s_Current != nullptr)
            s_Current->m_Reports.push_back({message, stackTrace, type});
    }

    std::FILE* m_File = nullptr;
    std::vector<Report> m_Reports;
    static inline ConsoleCapture* s_Current = nullptr;
};

} // namespace Velto::Testing

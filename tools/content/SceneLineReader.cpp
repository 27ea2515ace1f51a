#include "SceneLineReader.h"

#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

namespace Velto {

namespace {

// The UTF-8 byte-order mark some editors write at the start of a text file.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// The byte-order marks, little- and big-endian, that start a file an editor
// saved as UTF-32 or UTF-16. UTF-32's come first: its little-endian mark
// starts with UTF-16's.
struct ForeignByteOrderMark {
    std::string_view bytes;
    const char* encoding;
};
constexpr ForeignByteOrderMark kForeignByteOrderMarks[] = {
    {std::string_view("\xFF\xFE\0\0", 4), "UTF-32"},
    {std::string_view("\0\0\xFE\xFF", 4), "UTF-32"},
    {"\xFF\xFE", "UTF-16"},
    {"\xFE\xFF", "UTF-16"},
};

// Why a file's text is not UTF-8 text, with the line that shows it (see
// ReadSourceFile); empty for text.
std::string NotTextProblem(std::string_view text, int& outLine)
{
    outLine = 1;
    for (const ForeignByteOrderMark& mark : kForeignByteOrderMarks) {
        if (text.starts_with(mark.bytes))
            return std::string("the file is ") + mark.encoding + " text, not UTF-8 (save it as UTF-8)";
    }
    size_t first = text.size();   // the first zero byte or byte of no UTF-8
    size_t illFormed = 0;
    bool zero = false;
    for (size_t i = 0; i < text.size();) {
        const size_t length = UTF8SequenceLength(text, i);
        zero = zero || text[i] == '\0';
        illFormed += length == 0 ? 1 : 0;
        if (length == 0 || text[i] == '\0')
            first = std::min(first, i);
        i += std::max<size_t>(length, 1);
    }
    if (!zero && (illFormed == 0 || illFormed * 4 < text.size()))
        return std::string();
    outLine = 1 + static_cast<int>(std::count(text.begin(), text.begin() + first, '\n'));
    return "the file is not UTF-8 text";
}

// The characters a message writes as escapes: those that print as nothing
// (controls, zero-width characters, the byte-order mark, which anywhere but
// at the start of a file stays in the word it stands before), that turn the
// text around them (bidirectional marks, embeddings, overrides and isolates)
// or that look like a blank but are none (no-break spaces). First and last
// code point of each run.
constexpr std::pair<uint32_t, uint32_t> kEscapedCharacters[] = {
    {0x00, 0x08},       // C0 controls before the tab
    {0x0B, 0x1F},       // C0 controls after the line break
    {0x7F, 0x9F},       // DEL, C1 controls
    {0xA0, 0xA0},       // no-break space
    {0x61C, 0x61C},     // Arabic letter mark
    {0x2007, 0x2007},   // figure space
    {0x200B, 0x200F},   // zero-width space, non-joiner and joiner; left-to-right and right-to-left marks
    {0x202A, 0x202F},   // embeddings, pop, overrides; narrow no-break space
    {0x2060, 0x2060},   // word joiner
    {0x2066, 0x2069},   // isolates
    {0xFEFF, 0xFEFF},   // zero-width no-break space, the byte-order mark
};

bool IsEscapedCharacter(uint32_t codePoint)
{
    return std::any_of(std::begin(kEscapedCharacters), std::end(kEscapedCharacters),
                       [&](const auto& run) { return codePoint >= run.first && codePoint <= run.second; });
}

} // namespace

bool ReadSourceFile(const std::string& path, std::string& outText, std::string& outError)
{
    // The byte-order mark is no part of the file's first line.
    const std::string problem = DescribeUnreadableFile(path);
    if (problem.empty() && ReadFileToString(outText, path)) {
        if (outText.starts_with(kByteOrderMark))
            outText.erase(0, kByteOrderMark.size());
        int line = 0;
        const std::string notText = NotTextProblem(outText, line);
        if (notText.empty())
            return true;
        outError = path + ":" + std::to_string(line) + ": " + notText;
        return false;
    }
    outError = path + ": cannot be read";
    if (!problem.empty() && problem != "it is missing")
        outError += " (" + problem + ")";
    return false;
}

std::string VisibleText(std::string_view text)
{
    std::string visible;
    visible.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        uint32_t codePoint = 0;
        const size_t length = DecodeUTF8Sequence(text, i, codePoint);
        if (length != 0 && !IsEscapedCharacter(codePoint)) {
            visible += text.substr(i, length);
            i += length;
            continue;
        }
        // A byte of no well-formed sequence is escaped alone: the bytes after
        // it may start a letter of their own.
        const size_t count = std::max<size_t>(length, 1);
        for (size_t k = 0; k < count; ++k)
            visible += FormatString("\\x%02X", static_cast<unsigned char>(text[i + k]));
        i += count;
    }
    return visible;
}

std::string QuotedWord(std::string_view word)
{
    size_t end = 0;
    for (size_t count = 0; end < word.size() && count < kLongestQuotedWord; ++count)
        end += std::max<size_t>(UTF8SequenceLength(word, end), 1);
    if (end == word.size())
        return "'" + std::string(word) + "'";
    return "'" + std::string(word.substr(0, end)) + "\u2026' (" + std::to_string(word.size()) + " bytes)";
}

std::string UnknownWordProblem(std::string_view word)
{
    return "unknown word " + QuotedWord(word);
}

std::string ValueCountProblem(const std::vector<std::string>& words, std::string_view place)
{
    return "cannot read " + QuotedWord(words[0]) + " with " + std::to_string(words.size() - 1) + " value(s) " +
           std::string(place);
}

std::string ResolveSourceFile(const std::string& folder, const std::string& file)
{
    return IsAbsolutePath(file) ? file : AppendPathComponent(folder, file);
}

bool SplitSourceWords(std::string_view line, std::vector<std::string>& outWords, std::string& outError)
{
    outWords.clear();
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            const size_t end = line.find('"', i + 1);
            if (end == std::string_view::npos) {
                outError = "unterminated quoted text";
                return false;
            }
            outWords.emplace_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            size_t end = i;
            while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r' &&
                   line[end] != '#')
                ++end;
            outWords.emplace_back(line.substr(i, end - i));
            i = end;
        }
    }
    return true;
}

std::string NotUTF8LineProblem(std::string_view line)
{
    if (IsValidUTF8(line))
        return std::string();
    // Where no word holds the bytes, they stand in the line's comment or
    // after an unterminated quote: the line is shown from its first word on.
    std::vector<std::string> words;
    std::string unterminated;
    SplitSourceWords(line, words, unterminated);
    const auto word = std::find_if(words.begin(), words.end(), [](const std::string& w) { return !IsValidUTF8(w); });
    std::string_view shown = line.substr(std::min(line.find_first_not_of(" \t"), line.size()));
    if (word != words.end())
        shown = *word;
    else
        shown = shown.substr(0, shown.find_last_not_of(" \t\r") + 1);
    return "the line holds bytes of no UTF-8: " + QuotedWord(shown);
}

namespace {

// The span holding a key; null before every span.
const SceneFileSpan* SpanOf(const std::vector<SceneFileSpan>& spans, int key)
{
    const auto after = std::upper_bound(spans.begin(), spans.end(), key,
                                        [](int wanted, const SceneFileSpan& span) { return wanted < span.firstKey; });
    return after == spans.begin() ? nullptr : &*std::prev(after);
}

} // namespace

std::string SourceLocation(const std::vector<SceneFileSpan>& spans, int key)
{
    if (spans.empty())
        return ":" + std::to_string(key);
    const SceneFileSpan* const span = SpanOf(spans, key);
    if (span == nullptr)
        return spans.front().file + ":0";
    return span->file + ":" + std::to_string(span->firstLine + key - span->firstKey);
}

std::string SourceFile(const std::vector<SceneFileSpan>& spans, int key)
{
    const SceneFileSpan* const span = SpanOf(spans, key);
    return span != nullptr ? span->file : spans.empty() ? std::string() : spans.front().file;
}

SceneLineReader::SceneLineReader(std::vector<std::pair<std::string, std::string>> parameters)
    : m_Given(std::move(parameters))
{
}

bool SceneLineReader::Read(std::string_view text, const std::string& name, std::vector<std::string>& outErrors)
{
    const size_t errorsBefore = outErrors.size();
    ReadText(text, name, 0, outErrors);
    for (const auto& [parameter, value] : m_Given) {
        if (m_Values.count(parameter) == 0)
            outErrors.push_back(name + ": the level gives the parameter " + QuotedWord(parameter) +
                                ", which the scene does not declare with a param line");
    }
    return outErrors.size() == errorsBefore;
}

void SceneLineReader::ReadText(std::string_view text, const std::string& name, int depth,
                               std::vector<std::string>& outErrors)
{
    m_OpenFiles.push_back(name);
    m_Spans.push_back({m_NextKey, name, 1});
    // Keys count physical lines from the span's first key; an include takes
    // keys of its own, and the rest of this file goes on in a span of its own.
    int firstKey = m_NextKey;
    int firstLine = 1;
    // The indent of each line, by line number from 1, kept with its words.
    std::vector<size_t> indents(1, 0);
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view content = text.substr(start, end - start);
        indents.push_back(std::min(content.find_first_not_of(" \t"), content.size()));
        start = end + 1;
    }
    ForEachWordLine(text, name, outErrors, [&](std::vector<std::string>& words, int lineNumber) {
        const int key = firstKey + lineNumber - firstLine;
        m_NextKey = key + 1;
        std::string error = HandleLine(words, key, indents[lineNumber], name, depth, outErrors);
        if (m_NextKey != key + 1) {
            firstKey = m_NextKey;
            firstLine = lineNumber + 1;
            m_Spans.push_back({firstKey, name, firstLine});
        }
        return error;
    });
    const int lineCount = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    m_NextKey = firstKey + lineCount - firstLine + 1;
    m_OpenFiles.pop_back();
}

std::string SceneLineReader::HandleLine(std::vector<std::string>& words, int key, size_t indent,
                                        const std::string& name, int depth, std::vector<std::string>& outErrors)
{
    if (words[0] == "param")
        return Declare(words);
    for (std::string& word : words) {
        std::string error = Substitute(word);
        if (!error.empty())
            return error;
    }
    if (words[0] == "include")
        return Include(words, name, depth, outErrors);
    m_Lines.push_back({words, key, indent});
    return std::string();
}

std::string SceneLineReader::Include(const std::vector<std::string>& words, const std::string& name, int depth,
                                     std::vector<std::string>& outErrors)
{
    if (words.size() != 2 || words[1].empty())
        return "an include needs one file";
    if (depth + 1 >= kDeepestInclude)
        return "includes are nested more than " + std::to_string(kDeepestInclude) + " files deep";
    const std::string path = ResolveSourceFile(PathParentDirectory(name), words[1]);
    if (std::find(m_OpenFiles.begin(), m_OpenFiles.end(), path) != m_OpenFiles.end())
        return path + " includes itself";
    std::string text;
    std::string error;
    if (!ReadSourceFile(path, text, error))
        return error;
    ReadText(text, path, depth + 1, outErrors);
    return std::string();
}

std::string SceneLineReader::Declare(const std::vector<std::string>& words)
{
    if (words.size() != 2 && words.size() != 3)
        return "a param line needs a name and at most one default value";
    const std::string& parameter = words[1];
    if (parameter.empty() || parameter.find_first_of("${} ") != std::string::npos)
        return QuotedWord(parameter) + " is no parameter name";
    if (m_Values.count(parameter) != 0)
        return "the parameter " + QuotedWord(parameter) + " is declared twice";
    const auto given = std::find_if(m_Given.begin(), m_Given.end(),
                                    [&](const auto& pair) { return pair.first == parameter; });
    if (given != m_Given.end()) {
        m_Values[parameter] = given->second;
    } else if (words.size() == 3) {
        m_Values[parameter] = words[2];
    } else {
        return "the parameter " + QuotedWord(parameter) + " has no default and the level gives no value for it";
    }
    return std::string();
}

std::string SceneLineReader::Substitute(std::string& word) const
{
    size_t start = word.find("${");
    while (start != std::string::npos) {
        const size_t end = word.find('}', start + 2);
        if (end == std::string::npos)
            return "'${' without its '}' in " + QuotedWord(word);
        const std::string parameter = word.substr(start + 2, end - start - 2);
        const auto value = m_Values.find(parameter);
        if (value == m_Values.end())
            return "unknown parameter " + QuotedWord(parameter) + " (declare it with a param line before its use)";
        word.replace(start, end - start + 1, value->second);
        start = word.find("${", start + value->second.size());
    }
    return std::string();
}

} // namespace Velto

#pragma once
#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Velto {

// Reads a source file whole, without the UTF-8 byte-order mark it may start
// with. False with "PATH: cannot be read" for a missing file, and with the
// reason after it for one that is no regular file (a FIFO would never end) or
// that cannot be opened. A file that is not UTF-8 text is refused whole, in
// one message rather than one for each of its garbled lines: "PATH:1: the
// file is UTF-32 text, not UTF-8 (save it as UTF-8)" after a UTF-32
// byte-order mark, the same with UTF-16 after a UTF-16 one, else
// "PATH:LINE: the file is not UTF-8 text" for a zero byte (no text holds one)
// or when a quarter or more of its bytes are no well-formed UTF-8 (about half
// of random bytes are), LINE being that of the first such byte. A stray byte
// of no UTF-8 in a text file is left to the line that holds it: the line
// reader (ForEachWordLine) refuses each such line with its own message.
bool ReadSourceFile(const std::string& path, std::string& outText, std::string& outError);

// Source text made fit to quote in a message: each byte of a character that
// cannot be seen becomes an escape such as "\xC2\xA0", so a quoted word shows
// every byte the source holds. Such characters are the control characters
// other than the tab and the line break (C0, DEL and C1), the zero-width
// characters and the byte-order mark (which, anywhere but at the start of a
// file, stays in the word it stands before), the bidirectional marks,
// embeddings, overrides and isolates, and the no-break spaces; each byte of
// no well-formed UTF-8 sequence (a stray byte, a letter of another encoding)
// is escaped too. Other well-formed UTF-8 letters stay as they are.
std::string VisibleText(std::string_view text);

// A word of a source as a message quotes it: 'WORD'. A word longer than
// kLongestQuotedWord characters (a byte of no UTF-8 counting as one) is cut
// after that many, at the end of a character, and its size follows:
// 'aaaa…' (5242880 bytes), so a line of megabytes gives a message of a line.
// Every message quotes the words of its sources through here; VisibleText
// makes the bytes that cannot be seen visible when the message is printed.
inline constexpr size_t kLongestQuotedWord = 80;
std::string QuotedWord(std::string_view word);

// The message for a line whose first word, its keyword, is no keyword of
// the reader at all: "unknown word 'WORD'".
std::string UnknownWordProblem(std::string_view word);

// The message for a line whose keyword the reader knows, but not with the
// line's values or not in the line's place: "cannot read 'KEY' with N
// value(s) PLACE" (PLACE "here" or, for instance, "in a clip").
std::string ValueCountProblem(const std::vector<std::string>& words, std::string_view place = "here");

// A file a source names: relative to the folder given, an absolute path as it
// stands.
std::string ResolveSourceFile(const std::string& folder, const std::string& file);

// Splits one line of a source text into words: blanks separate words, '#'
// starts a comment, a word in double quotes may hold blanks. False with the
// reason for an unterminated quote.
bool SplitSourceWords(std::string_view line, std::vector<std::string>& outWords, std::string& outError);

// The message for a line that holds bytes of no well-formed UTF-8 (a stray
// byte, a letter of another encoding): "the line holds bytes of no UTF-8:
// 'WORD'", quoting the first word that holds them, else the line from its
// first word (the bytes stand in its comment). Empty for a line of UTF-8
// text. The engine draws no text that holds such bytes, and a name of them
// never matches the name a script gives, so they are refused wherever they
// stand.
std::string NotUTF8LineProblem(std::string_view line);

// Splits each line of a text into words and hands every line that has some
// to the handler with its number (from 1): handler(words, number) answers an
// error text, empty when the line is good. Every line of the bundle, scene,
// skin and mesh files passes here, so this is where a line of bytes of no
// UTF-8, a comment too, is refused (NotUTF8LineProblem) before any reader
// sees it. Errors, and unterminated quotes, go to outErrors as "NAME:LINE:
// error"; false when there was any. The lines indented below a refused line
// belong to it and are skipped, so one fault gives one message.
template<class Handler>
bool ForEachWordLine(std::string_view text, std::string_view name, std::vector<std::string>& outErrors,
                     Handler handler)
{
    const size_t errorsBefore = outErrors.size();
    int lineNumber = 0;
    size_t start = 0;
    size_t refusedIndent = std::string_view::npos;   // the indent of the last refused line
    std::vector<std::string> words;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        ++lineNumber;
        const std::string_view content = text.substr(start, end - start);
        const size_t indent = std::min(content.find_first_not_of(" \t"), content.size());
        const bool blank = indent == content.size() || content[indent] == '#';
        const bool insideRefused = refusedIndent != std::string_view::npos && indent > refusedIndent;
        std::string error = insideRefused ? std::string() : NotUTF8LineProblem(content);
        if (!blank && !insideRefused) {
            refusedIndent = std::string_view::npos;
            if (error.empty() && SplitSourceWords(content, words, error) && !words.empty())
                error = handler(words, lineNumber);
        }
        if (!error.empty()) {
            outErrors.push_back(std::string(name) + ":" + std::to_string(lineNumber) + ": " + error);
            // A comment owns no lines below it.
            refusedIndent = blank ? refusedIndent : indent;
        }
        start = end + 1;
    }
    return outErrors.size() == errorsBefore;
}

// Where the lines of a scene come from: from key firstKey on, consecutive
// keys are consecutive lines of the file from firstLine on (until the next
// span).
struct SceneFileSpan {
    int firstKey = 1;
    std::string file;
    int firstLine = 1;
};

// "FILE:LINE" of a line key; a key before every span is reported as line 0 of
// the first span's file.
std::string SourceLocation(const std::vector<SceneFileSpan>& spans, int key);
// The file of a line key (empty without spans).
std::string SourceFile(const std::vector<SceneFileSpan>& spans, int key);

// Reads a scene file into lines of words, applying its two text-level lines:
//   include FILE          the lines of another file (relative to the file
//                         that names it) stand in its place, with the same
//                         parameters; at most 16 files deep
//   param NAME [DEFAULT]  declares a parameter of the scene: its value is
//                         the one the level line gives, else DEFAULT (a
//                         parameter without either is an error); every
//                         "${NAME}" in a later word of the scene (and of the
//                         files it includes) becomes the value, also inside
//                         quoted words ("Stage ${stage}")
// Every physical line takes the next line key, so a scene without includes
// has keys equal to its line numbers; the spans map keys back to files and
// lines. Errors name the file and line they stand on.
class SceneLineReader {
public:
    struct Line {
        std::vector<std::string> words;   // not empty
        int key = 0;
        size_t indent = 0;   // blanks before the first word
    };

    // parameters: the (name, value) pairs the level line gives.
    explicit SceneLineReader(std::vector<std::pair<std::string, std::string>> parameters);

    // Reads the text of the file `name` (the folder of `name` is where its
    // includes are looked up). False with the reasons ("FILE:LINE: ...").
    bool Read(std::string_view text, const std::string& name, std::vector<std::string>& outErrors);

    const std::vector<Line>& GetLines() const { return m_Lines; }
    const std::vector<SceneFileSpan>& GetSpans() const { return m_Spans; }

private:
    static constexpr int kDeepestInclude = 16;

    void ReadText(std::string_view text, const std::string& name, int depth, std::vector<std::string>& outErrors);
    // One line's words after substitution; an error text for a bad line.
    std::string HandleLine(std::vector<std::string>& words, int key, size_t indent, const std::string& name,
                           int depth, std::vector<std::string>& outErrors);
    std::string Include(const std::vector<std::string>& words, const std::string& name, int depth,
                        std::vector<std::string>& outErrors);
    std::string Declare(const std::vector<std::string>& words);
    std::string Substitute(std::string& word) const;

    std::vector<std::pair<std::string, std::string>> m_Given;
    std::map<std::string, std::string> m_Values;   // declared parameters
    std::vector<Line> m_Lines;
    std::vector<SceneFileSpan> m_Spans;
    std::vector<std::string> m_OpenFiles;   // the include chain, outermost first
    int m_NextKey = 1;
};

} // namespace Velto

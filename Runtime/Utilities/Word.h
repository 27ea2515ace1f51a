#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// String helpers. Case operations know ASCII only; other bytes pass unchanged.
namespace Velto {

inline char ToLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
inline char ToUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string ToLowerString(std::string_view text);
std::string ToUpperString(std::string_view text);
void ToUpperInPlace(std::string& text);

// Difference of the first differing lower-cased characters (as unsigned
// bytes), 0 when equal; a prefix compares below the longer string.
int CompareNoCase(const char* a, const char* b);

// True when text begins with prefix.
bool StringStartsWith(std::string_view text, std::string_view prefix);

std::string ConcatStrings(const char* a, const char* b);

// Replaces every occurrence of find at or after start; the search goes on
// after each inserted replacement, so text inside a replacement is never
// replaced again. An empty find changes nothing.
void ReplaceAllInString(std::string& text, std::string_view find, std::string_view replace, size_t start = 0);

// printf-style formatting into a 10240-byte buffer: at most 10239 characters,
// longer output is cut.
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatStringV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// One integer through a printf format; at most 254 characters.
std::string FormatInt(int value, const char* format);

// Decimal conversion: leading blanks and a sign accepted, 0 when nothing
// converts; out-of-range values saturate.
long StringToLong(const char* text);
int StringToInt(const std::string& text);

// Strict decimal conversion of a whole word (text read from sources): false
// for empty text, anything after the number, or a value out of range (for
// reals: not finite).
bool ParseWholeInteger(const std::string& text, int64_t minimum, int64_t maximum, int64_t& outValue);
bool ParseWholeReal(const std::string& text, double& outValue);
// A real within the float range, rounded to a float.
bool ParseWholeFloat(const std::string& text, float& outValue);

// The byte count of the well-formed UTF-8 sequence that starts text at `at`:
// 1 for an ASCII byte, 2 to 4 for a character of more bytes; 0 where none
// starts (a continuation byte, a sequence cut short, an overlong form, a
// surrogate or a code point past U+10FFFF) and at the end of the text.
size_t UTF8SequenceLength(std::string_view text, size_t at);
// The same byte count, with the sequence's code point in outCodePoint (0
// where no sequence starts).
size_t DecodeUTF8Sequence(std::string_view text, size_t at, uint32_t& outCodePoint);
// True when every byte of text belongs to a well-formed UTF-8 sequence (what
// a managed string accepts and the engine draws).
bool IsValidUTF8(std::string_view text);

} // namespace Velto

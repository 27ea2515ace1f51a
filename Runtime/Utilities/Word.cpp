#include "Runtime/Utilities/Word.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace Velto {

namespace {
constexpr size_t kFormatBufferSize = 10240;
constexpr size_t kFormatIntBufferSize = 255;
} // namespace

std::string ToLowerString(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = ToLower(c);
    return result;
}

std::string ToUpperString(std::string_view text)
{
    std::string result(text);
    ToUpperInPlace(result);
    return result;
}

void ToUpperInPlace(std::string& text)
{
    for (char& c : text)
        c = ToUpper(c);
}

int CompareNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        const unsigned char left = static_cast<unsigned char>(ToLower(*a));
        const unsigned char right = static_cast<unsigned char>(ToLower(*b));
        if (left != right || left == 0)
            return left - right;
    }
}

bool StringStartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

std::string ConcatStrings(const char* a, const char* b)
{
    std::string result(a);
    result += b;
    return result;
}

void ReplaceAllInString(std::string& text, std::string_view find, std::string_view replace, size_t start)
{
    if (find.empty())
        return;
    size_t position = text.find(find, start);
    while (position != std::string::npos) {
        text.replace(position, find.size(), replace);
        position = text.find(find, position + replace.size());
    }
}

std::string FormatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string result = FormatStringV(format, args);
    va_end(args);
    return result;
}

std::string FormatStringV(const char* format, va_list args)
{
    char buffer[kFormatBufferSize];
    const int written = std::vsnprintf(buffer, sizeof(buffer), format, args);
    if (written < 0)
        return std::string();
    return std::string(buffer);
}

std::string FormatInt(int value, const char* format)
{
    char buffer[kFormatIntBufferSize];
    std::snprintf(buffer, sizeof(buffer), format, value);
    buffer[kFormatIntBufferSize - 1] = '\0';
    return std::string(buffer);
}

long StringToLong(const char* text)
{
    return std::strtol(text, nullptr, 10);
}

int StringToInt(const std::string& text)
{
    const long value = StringToLong(text.c_str());
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

bool ParseWholeInteger(const std::string& text, int64_t minimum, int64_t maximum, int64_t& outValue)
{
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || value < minimum || value > maximum)
        return false;
    outValue = value;
    return true;
}

bool ParseWholeReal(const std::string& text, double& outValue)
{
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || errno != 0 || !std::isfinite(value))
        return false;
    outValue = value;
    return true;
}

bool ParseWholeFloat(const std::string& text, float& outValue)
{
    double value = 0.0;
    if (!ParseWholeReal(text, value) || std::fabs(value) > std::numeric_limits<float>::max())
        return false;
    outValue = static_cast<float>(value);
    return true;
}

size_t DecodeUTF8Sequence(std::string_view text, size_t at, uint32_t& outCodePoint)
{
    outCodePoint = 0;
    if (at >= text.size())
        return 0;
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        outCodePoint = lead;
        return 1;
    }
    size_t length = 0;
    uint32_t codePoint = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        codePoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        codePoint = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() - at < length)
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(at + k) & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (byte(at + k) & 0x3F);
    }
    // No overlong forms, no surrogates, nothing past U+10FFFF.
    static constexpr uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (codePoint < kMinimum[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    outCodePoint = codePoint;
    return length;
}

size_t UTF8SequenceLength(std::string_view text, size_t at)
{
    uint32_t codePoint = 0;
    return DecodeUTF8Sequence(text, at, codePoint);
}

bool IsValidUTF8(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        const size_t length = UTF8SequenceLength(text, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

} // namespace Velto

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

} // namespace Velto

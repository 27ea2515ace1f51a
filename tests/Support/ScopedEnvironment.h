/*
 * Sets or unsets environment variables for the object's lifetime with POSIX setenv and unsetenv.
 * The constructor records each variable's old value, or its absence, before applying the new one;
 * the destructor restores them in reverse order.
 */
#pragma once
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Velto::Testing {

// Sets (or, with null, unsets) environment variables and puts the old values
// back when it goes away.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::initializer_list<std::pair<const char*, const char*>> values)
    {
        for (const auto& [name, value] : values) {
            // Copied into a string at once, as later setenv calls may invalidate this pointer.
            const char* old = std::getenv(name);
            m_Saved.push_back({name, old != nullptr ? std::optional<std::string>(old) : std::nullopt});
            if (value != nullptr)
                setenv(name, value, 1);
            else
                unsetenv(name);
        }
    }
    ~ScopedEnvironment()
    {
        // Reverse order restores a name listed twice correctly: for A=1 then A=2, A becomes 1 and
        // then its original value.
        for (auto it = m_Saved.rbegin(); it != m_Saved.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    // nullopt means the variable was unset.
    std::vector<std::pair<std::string, std::optional<std::string>>> m_Saved;
};

} // namespace Velto::Testing

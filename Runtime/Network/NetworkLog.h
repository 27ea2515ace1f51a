#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"

#include <cstdarg>
#include <cstdint>

namespace Velto {

// The network's log lines by debug level ("m_DebugLevel"): 0 errors only,
// 1 connection information too, 2 every packet. The manager is one; the
// services and the connection tester log through it.
class NetworkLog {
public:
    int32_t GetDebugLevel() const { return m_DebugLevel; }
    void SetDebugLevel(int32_t level) { m_DebugLevel = level; }

    void LogError(InstanceID context, const char* format, ...) const __attribute__((format(printf, 3, 4)));
    void LogInfo(InstanceID context, const char* format, ...) const __attribute__((format(printf, 3, 4)));
    void LogFull(InstanceID context, const char* format, ...) const __attribute__((format(printf, 3, 4)));
    // Whether LogFull writes: the per-packet paths build its arguments only then.
    bool IsLoggingFull() const { return m_DebugLevel >= 2; }

protected:
    int32_t m_DebugLevel = 0;   // "m_DebugLevel"

private:
    void LogAtLevel(int32_t minimumLevel, int32_t mode, InstanceID context, const char* format, va_list args) const
        __attribute__((format(printf, 5, 0)));
};

} // namespace Velto

/*
 * Hands each row's function to the runtime under its name and records that name in a list made on
 * first use. A name already listed is reported as an assert and skipped. The list is returned
 * read-only, in registration order.
 */
#include "Runtime/Mono/InternalCallRegistry.h"

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace Velto {

namespace {

std::vector<std::string>& RegisteredNames()
{
    static std::vector<std::string> names;
    return names;
}

} // namespace

void RegisterInternalCalls(std::span<const InternalCall> calls)
{
    std::vector<std::string>& names = RegisteredNames();
    for (const InternalCall& call : calls) {
        // This is a linear scan, so each registration compares against every name stored so far.
        if (std::find(names.begin(), names.end(), call.name) != names.end()) {
            VELTO_LOG_MODE(kLogModeAssert, 0, "Internal call %s is registered twice; register each call once",
                           call.name);
            continue;
        }
        mono_add_internal_call(call.name, call.function);
        names.emplace_back(call.name);
    }
}

const std::vector<std::string>& GetRegisteredInternalCallNames()
{
    return RegisteredNames();
}

} // namespace Velto

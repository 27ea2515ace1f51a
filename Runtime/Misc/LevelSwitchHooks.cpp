/*
 * Keeps one hook record in a function-local static, built on first use; setting overwrites every
 * entry at once.
 */
#include "Runtime/Misc/LevelSwitchHooks.h"

namespace Velto {

namespace {

LevelSwitchHooks& Hooks()
{
    static LevelSwitchHooks hooks;
    return hooks;
}

} // namespace

void SetLevelSwitchHooks(const LevelSwitchHooks& hooks)
{
    Hooks() = hooks;
}

const LevelSwitchHooks& GetLevelSwitchHooks()
{
    return Hooks();
}

} // namespace Velto

/*
 * Holds the single process-wide table; setting it copies the whole struct over the old one, and
 * getting it returns a reference to it.
 */
#include "Runtime/Misc/PlayerLoopStandIns.h"

namespace Velto {

namespace {
PlayerLoopStandIns g_StandIns;
} // namespace

void SetPlayerLoopStandIns(const PlayerLoopStandIns& standIns)
{
    g_StandIns = standIns;
}

const PlayerLoopStandIns& GetPlayerLoopStandIns()
{
    return g_StandIns;
}

} // namespace Velto

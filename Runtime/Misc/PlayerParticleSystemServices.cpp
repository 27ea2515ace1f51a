/*
 * Passes particle requests to the player: a renderer is flagged for the queued update, and a game
 * object is handed to ScheduleDestroyObject with its delay.
 */
#include "Runtime/Misc/PlayerParticleSystemServices.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Misc/GameObjectUtility.h"

namespace Velto {

void PlayerParticleSystemServices::QueueRendererForUpdate(Component& renderer)
{
    static_cast<Renderer&>(renderer).SetQueuedForUpdate(true);
}

void PlayerParticleSystemServices::ScheduleDestroy(GameObject& gameObject, float seconds)
{
    ScheduleDestroyObject(&gameObject, seconds);
}

PlayerParticleSystemServices& GetPlayerParticleSystemServices()
{
    // A function-local static, created on the first call and shared by every caller.
    static PlayerParticleSystemServices services;
    return services;
}

} // namespace Velto

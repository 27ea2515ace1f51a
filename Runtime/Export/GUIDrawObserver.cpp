/*
 * Holds the one installed GUI draw listener in a single global; each set call replaces the one
 * before it.
 */
#include "Runtime/Export/GUIDrawObserver.h"

namespace Velto {

namespace {
GUIDrawListener g_Listener = nullptr;
}

void SetGUIDrawListener(GUIDrawListener listener)
{
    g_Listener = listener;
}

GUIDrawListener GetGUIDrawListener()
{
    return g_Listener;
}

} // namespace Velto

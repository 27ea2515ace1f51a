#include "Runtime/BaseClasses/NullScriptHost.h"

#include "Runtime/Utilities/LogAssert.h"

namespace Velto {

void NullScriptHost::LogOnce()
{
    if (m_Logged)
        return;
    m_Logged = true;
    VELTO_WARNING("Scripts: no script host is installed; no script receives GUI events");
}

bool NullScriptHost::DoGUI(Behaviour&, const InputEvent&, bool, bool, bool, int)
{
    LogOnce();
    return false;
}

bool NullScriptHost::UsesGUILayout(const Behaviour&)
{
    LogOnce();
    return false;
}

bool NullScriptHost::DoWindows(const InputEvent&)
{
    LogOnce();
    return false;
}

bool NullScriptHost::BeginTabControlSearch()
{
    LogOnce();
    return false;
}

bool NullScriptHost::EndTabControlSearch(int)
{
    LogOnce();
    return false;
}

void NullScriptHost::SetKeyboardControl(int)
{
    LogOnce();
}

} // namespace Velto

#pragma once
#include <utility>

namespace Velto {

// Whether a warning was given yet: the null implementations of the interfaces
// lower layers call up through say once, at their first question, what is
// missing. Main thread only.
class WarningOnce {
public:
    // True on the first call only: the caller logs its warning then.
    bool First() { return !std::exchange(m_Given, true); }

private:
    bool m_Given = false;
};

} // namespace Velto

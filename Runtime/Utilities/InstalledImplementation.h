#pragma once

namespace Velto {

// The implementation installed for an interface through which a lower layer
// calls up, falling back to its named null implementation (which it owns):
// never null. Installing null brings the null implementation back. Main
// thread only.
template <class Interface, class NullImplementation>
class InstalledImplementation {
public:
    Interface& Get() { return *m_Current; }
    // Not owned; it outlives every call through the interface.
    void Install(Interface* implementation) { m_Current = implementation != nullptr ? implementation : &m_Null; }
    bool IsNull() const { return m_Current == &m_Null; }

private:
    NullImplementation m_Null;
    Interface* m_Current = &m_Null;
};

} // namespace Velto

#pragma once
#include <map>

namespace Velto {

// One device's shared state objects of one kind: a descriptor seen before gives
// the same object, so equal states share one object and pointer equality
// means state equality. Descriptors are ordered field by field (their own
// comparison operators), never by raw memory. StateObject is built from the
// descriptor (a device's subclass precomputes its GL values there). Objects
// live as long as the cache; their addresses never change (map nodes).
template <class Descriptor, class StateObject> class GfxStateObjectCache {
public:
    // extra: what the state object's constructor takes after the descriptor
    // (a device's GL tables).
    template <class... Extra> const StateObject* FindOrCreate(const Descriptor& descriptor, const Extra&... extra)
    {
        const auto inserted = m_States.try_emplace(descriptor, descriptor, extra...);
        return &inserted.first->second;
    }
    size_t Size() const { return m_States.size(); }

private:
    std::map<Descriptor, StateObject> m_States;
};

} // namespace Velto

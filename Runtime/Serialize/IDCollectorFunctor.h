#pragma once
#include "Runtime/Serialize/GenerateIDFunctor.h"

#include <set>

namespace Velto {

class Object;

// Gathers the objects reachable through references marked
// kMetaFlagFollowReference (hierarchy links), depth first, into a caller-owned
// set. Objects are loaded from their files when needed; each is visited once,
// so cycles end.
class IDCollectorFunctor : public GenerateIDFunctor {
public:
    explicit IDCollectorFunctor(std::set<InstanceID>& collected) : m_Collected(collected) {}

    // Returns the ID unchanged.
    InstanceID GenerateInstanceID(InstanceID instanceID, TransferMetaFlags metaFlags) override;

private:
    std::set<InstanceID>& m_Collected;
};

// Adds the object and everything reachable from it through followed
// references to the set.
void CollectReferencedObjects(Object& object, std::set<InstanceID>& collected);

} // namespace Velto

/*
 * Keeps the physics cooking hook in an atomic pointer. GetMeshCollisionCooking hands back the
 * installed object, or a static fallback whose Cook fails, whose CreateMesh gives null, and whose
 * ReleaseMesh does nothing.
 */
#include "Runtime/Filters/Mesh/MeshCollisionCooking.h"

#include "Runtime/Utilities/LogAssert.h"

#include <atomic>

namespace Velto {

namespace {

// Answers "no physics mesh" until physics installs the real cooking.
class NullMeshCollisionCooking final : public MeshCollisionCooking {
public:
    bool Cook(const CollisionMeshDescription&, bool, std::vector<uint8_t>&) override
    {
        ReportOnce();
        return false;
    }
    void* CreateMesh(const std::vector<uint8_t>&, bool) override
    {
        ReportOnce();
        return nullptr;
    }
    void ReleaseMesh(void*, bool) override {}

private:
    void ReportOnce()
    {
        // exchange returns the previous value, so only the first call in the whole process logs,
        // even when several threads race.
        if (!m_Reported.exchange(true))
            VELTO_LOG("Collision meshes are not built; meshes give no physics mesh");
    }
    std::atomic<bool> m_Reported {false};
};

NullMeshCollisionCooking s_NullCooking;
std::atomic<MeshCollisionCooking*> s_Cooking {nullptr};

} // namespace

MeshCollisionCooking& GetMeshCollisionCooking()
{
    MeshCollisionCooking* cooking = s_Cooking.load();
    // Loaded once into a local, so a concurrent store cannot split the null test from the
    // dereference.
    return cooking != nullptr ? *cooking : s_NullCooking;
}

void SetMeshCollisionCooking(MeshCollisionCooking* cooking)
{
    s_Cooking.store(cooking);
}

} // namespace Velto

#pragma once
#include "Runtime/BaseClasses/BaseObject.h"

namespace Velto {

class Ray;
struct RaycastHit;

// Base of the engine's managers, objects that exist once and are reached
// through the manager table: global managers live for the whole run, level
// managers for one level. The player loop drives the physics and network
// managers through the hooks below, which do nothing here. Destroying a
// manager empties every manager-table slot that points at it.
class GameManager : public Object {
    VELTO_DECLARE_OBJECT_CLASS(GameManager, Object)
public:
    GameManager(AllocatorLabel label, ObjectCreationMode mode);

    virtual void AfterScriptUpdate() {}
    virtual void BeforeFixedSteps() {}
    virtual void BeforeRender() {}
    virtual void FixedStep() {}
    virtual void AfterFixedSteps() {}
    virtual void AfterLevelObjectsDestroyed() {}
    // Whether the ray hits something within distance on a layer in the mask.
    virtual bool RaycastScene(const Ray& ray, float distance, int layerMask, RaycastHit* hit) { return false; }
    virtual void TimeScaleZeroStep() {}
    virtual void OnPlayerQuit() {}
    virtual void NetworkUpdate() {}

protected:
    ~GameManager() override;
};

// Base of the managers stored in the global-manager file; named after their class.
class GlobalGameManager : public GameManager {
    VELTO_DECLARE_OBJECT_CLASS(GlobalGameManager, GameManager)
public:
    GlobalGameManager(AllocatorLabel label, ObjectCreationMode mode);
    const char* GetName() const override { return GetClassName().c_str(); }

protected:
    ~GlobalGameManager() override = default;
};

// Base of the managers that belong to one level; named after their class.
class LevelGameManager : public GameManager {
    VELTO_DECLARE_OBJECT_CLASS(LevelGameManager, GameManager)
public:
    LevelGameManager(AllocatorLabel label, ObjectCreationMode mode);
    const char* GetName() const override { return GetClassName().c_str(); }

protected:
    ~LevelGameManager() override = default;
};

} // namespace Velto

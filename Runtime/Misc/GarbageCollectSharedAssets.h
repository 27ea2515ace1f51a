#pragma once

namespace Velto {

// Unloads the assets nothing uses any more: marks every object reachable
// from the scene's game objects, the managers, the asset bundles, the objects
// not to be saved and (with includeScriptReferences) the managed objects that
// survive a full managed collection, deletes the rest and closes the
// serialized files no longer needed. Unloaded file objects can be read again
// later. Main thread, and only while the loading thread is parked (inside a
// level operation's integration) or stopped: it takes the persistent
// manager's file mutex while holding the object-registry lock.
void GarbageCollectSharedAssets(bool includeScriptReferences);

} // namespace Velto

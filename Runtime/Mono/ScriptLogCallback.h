#pragma once

// The engine log's messages handed to the managed log handler that scripts
// register (VeltoEngine.Application.CallLogCallback).
namespace Velto {

// With defined, installs the forwarder as the log callback: every message
// of the main thread, and with allThreads also of every other thread, goes
// to the managed handler on the thread that logged it. A thread that is not
// attached to the runtime is attached for the call and detached again; while
// the runtime is not running (or shuts down) messages of such threads are
// dropped. Without defined, removes any log callback. (The log does not take
// reports made on a thread while its callback runs there, so the handler's
// own log calls never reach it again.) Nothing reaches scripts while the
// script host's manager does not exist.
void SetScriptLogCallbackDefined(bool defined, bool allThreads);

} // namespace Velto

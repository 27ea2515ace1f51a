#pragma once

// The managed runtime's object type (the script host passes it opaquely).
typedef struct _MonoObject MonoObject;

namespace Velto {

struct PluginMessageArgument;

// The managed value of a plugin-message argument: a boxed int for an integer,
// a boxed float for a float, a managed string for a string (the empty string
// for none), an object array of the converted elements for an array, null for
// anything else, for arguments nested deeper than 10 levels and while the
// script runtime is not running. Main thread only.
MonoObject* ConvertPluginMessageArgument(const PluginMessageArgument& argument);

} // namespace Velto

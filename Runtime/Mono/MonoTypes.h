#pragma once
#include <cstdint>

// Mono's own forward typedefs, repeated so that headers outside Runtime/Mono can
// pass runtime handles around without including Mono. Only Runtime/Mono's .cpp
// files include the runtime's headers (through MonoIncludes.h).
extern "C" {
typedef struct _MonoArray MonoArray;
typedef struct _MonoAssembly MonoAssembly;
typedef struct _MonoClass MonoClass;
typedef struct _MonoClassField MonoClassField;
typedef struct _MonoDomain MonoDomain;
typedef struct _MonoException MonoException;
typedef struct _MonoImage MonoImage;
typedef struct _MonoMethod MonoMethod;
typedef struct _MonoObject MonoObject;
typedef struct _MonoReflectionType MonoReflectionType;
typedef struct _MonoString MonoString;
typedef struct _MonoType MonoType;
typedef struct MonoVTable MonoVTable;
}

namespace Velto {

// A GC handle of the runtime; 0 is no handle. Managed objects move, so native
// memory keeps them only behind one of these.
using ScriptingGCHandle = uint32_t;

// Booleans of internal calls are one byte on this runtime (MonoBoolean).
using ScriptingBool = uint8_t;

} // namespace Velto

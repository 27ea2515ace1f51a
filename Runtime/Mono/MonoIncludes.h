#pragma once
// The Mono embedding headers. Included only by .cpp files of Runtime/Mono (and
// by the tests of that folder); every other file sees the forward typedefs of
// MonoTypes.h and the helpers of MonoExportUtility.h.
#include "Runtime/Mono/MonoTypes.h"

#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/attrdefs.h>
#include <mono/metadata/class.h>
#include <mono/metadata/debug-helpers.h>
#include <mono/metadata/exception.h>
#include <mono/metadata/image.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/mono-config.h>
#include <mono/metadata/mono-debug.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>
#include <mono/metadata/threads.h>
#include <mono/metadata/tokentype.h>

// Exported by the runtime but missing from its public headers: the JIT's
// default optimisation set and its start-up options, and the switch of the
// calling thread into the state in which it may touch the collector's data.
extern "C" {
uint32_t mono_parse_default_optimizations(const char* options);
void mono_set_defaults(int verboseLevel, uint32_t optimizations);
void* mono_threads_enter_gc_unsafe_region(void** stackData);
void mono_threads_exit_gc_unsafe_region(void* cookie, void** stackData);
}

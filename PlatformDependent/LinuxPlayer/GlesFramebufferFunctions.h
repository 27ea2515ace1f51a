#pragma once
#include "Runtime/GfxDevice/GlesFramebufferFunctions.h"

#include <cstdint>

namespace Velto {

class GlesContext;

// Stores the context's entry point of that name in the pointer (null when the
// context has none).
template <typename Function>
void LoadGlesEntryPoint(const GlesContext& context, const char* name, Function*& pointer);

// Fills the multisample and discard entry points when the current context
// offers their extensions, and leaves them null otherwise (a lookup answers
// even for names the driver does not implement).
void LoadGlesFramebufferExtensions(const GlesContext& context, GlesFramebufferFunctions& functions);

// Loaders for the current context (which must be the one given, and current).
// Each lives in its own translation unit with its own API's headers.
GlesFramebufferFunctions LoadGlesFramebufferFunctionsES1(const GlesContext& context);
GlesFramebufferFunctions LoadGlesFramebufferFunctionsES2(const GlesContext& context);

void* GetGlesProcAddress(const GlesContext& context, const char* name);

template <typename Function>
void LoadGlesEntryPoint(const GlesContext& context, const char* name, Function*& pointer)
{
    pointer = reinterpret_cast<Function*>(GetGlesProcAddress(context, name));
}

} // namespace Velto

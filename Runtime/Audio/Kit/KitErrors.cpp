/*
 * Turns a Result into a fixed message. The texts are built once, on the first ErrorString call:
 * every code from 0 to kLastResult gets a numbered reserved text, then the named results overwrite
 * theirs. The returned pointers stay valid for the rest of the program.
 */
#include "Runtime/Audio/Kit/KitTypes.h"

#include <array>
#include <cstdio>
#include <string>

namespace Velto::AudioKit {

namespace {

struct NamedResult {
    Result result;
    const char* text;
};

// The results the software mixer gives; the other codes up to kLastResult
// are reserved and get a numbered text.
constexpr NamedResult kNamedResults[] = {
    {kOK, "No errors."},
    {kErrAlreadyInitialized, "The audio system is already initialized; close it first."},
    {kErrBadCommand, "The call is not allowed in the audio system's current state."},
    {kErrChannelAlloc, "No voice is free and none may be taken for this sound."},
    {kErrFileNotFound, "The sound file was not found."},
    {kErrFileBad, "The sound file could not be read."},
    {kErrFileEnd, "The sound data ended before its declared length."},
    {kErrFormat, "The sound data is in a format the mixer does not support."},
    {kErrInvalidHandle, "The voice handle is invalid: the voice ended or was taken by another sound."},
    {kErrInvalidParam, "An argument of the call is invalid."},
    {kErrMemory, "Not enough memory for the sound."},
    {kErrNotReady, "The operation cannot run yet."},
    {kErrOutputInit, "The audio output could not be started."},
    {kErrUninitialized, "The audio system is not initialized."},
    {kErrUnsupported, "The call is not supported by the software mixer."},
    {kErrInternal, "An internal error occurred in the audio mixer."},
};

std::array<std::string, kLastResult + 1> BuildTexts()
{
    std::array<std::string, kLastResult + 1> texts;
    // Filling every slot first means a code absent from kNamedResults still has a text.
    for (Result result = 0; result <= kLastResult; ++result) {
        char text[64];
        std::snprintf(text, sizeof(text), "Audio kit error %d (reserved).", result);
        texts[result] = text;
    }
    // A code listed twice keeps its later text.
    for (const NamedResult& named : kNamedResults)
        texts[named.result] = named.text;
    return texts;
}

} // namespace

const char* ErrorString(Result result)
{
    // The table is a function-local static, so concurrent first calls still build it only once.
    static const std::array<std::string, kLastResult + 1> texts = BuildTexts();
    // Out-of-range codes get a shared literal instead of indexing past the array.
    if (result < 0 || result > kLastResult)
        return "Unknown error.";
    return texts[result].c_str();
}

} // namespace Velto::AudioKit

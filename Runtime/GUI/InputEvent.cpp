/*
 * Keeps an input event's command name deep-copied. Copying and assigning both go through CopyFrom,
 * which duplicates the source name before freeing its own, and the destructor frees it.
 */
#include "Runtime/GUI/InputEvent.h"

#include <cstring>

namespace Velto {

namespace {

char* DuplicateName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    // The +1 copies the terminator too.
    const size_t length = std::strlen(name) + 1;
    char* copy = new char[length];
    std::memcpy(copy, name, length);
    return copy;
}

} // namespace

InputEvent::InputEvent(const InputEvent& other)
{
    // commandName starts as null from its initializer, so the delete[] in CopyFrom does nothing
    // here.
    CopyFrom(other);
}

InputEvent& InputEvent::operator=(const InputEvent& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

InputEvent::~InputEvent()
{
    delete[] commandName;
}

void InputEvent::CopyFrom(const InputEvent& other)
{
    if (this == &other)
        return;
    // Copying before freeing leaves this event unchanged if the allocation throws.
    char* const name = DuplicateName(other.commandName);
    delete[] commandName;
    type = other.type;
    mousePosition = other.mousePosition;
    delta = other.delta;
    button = other.button;
    modifiers = other.modifiers;
    pressure = other.pressure;
    clickCount = other.clickCount;
    character = other.character;
    keyCode = other.keyCode;
    commandName = name;
}

void InputEvent::SetCommandName(const char* name)
{
    // Copying first also keeps a name passed from this event's own buffer valid until it is
    // duplicated.
    char* const copy = DuplicateName(name);
    delete[] commandName;
    commandName = copy;
}

} // namespace Velto

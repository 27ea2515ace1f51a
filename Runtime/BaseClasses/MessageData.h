#pragma once
#include "Runtime/BaseClasses/ClassIDs.h"

#include <cstdint>
#include <cstring>

namespace Velto {

// The argument of one message delivery: its kind (the message's parameter
// class ID, 0 for none) and one pointer-sized word holding an int, a bool, a
// float's bits or a pointer (component, collision record, managed object).
struct MessageData {
    ClassID type = 0;
    uintptr_t data = 0;

    MessageData() = default;
    MessageData(ClassID kind, uintptr_t word) : type(kind), data(word) {}

    static MessageData FromInt(int32_t value)
    {
        return {ClassIDs::MessageParameterInt, static_cast<uintptr_t>(static_cast<uint32_t>(value))};
    }
    static MessageData FromBool(bool value) { return {ClassIDs::MessageParameterBool, value ? 1u : 0u}; }
    static MessageData FromFloat(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        return {ClassIDs::MessageParameterFloat, bits};
    }
    // An engine object (kind = its parameter class ID) or another record
    // (collision, controller hit) with its kind.
    static MessageData FromPointer(const void* pointer, ClassID kind)
    {
        return {kind, reinterpret_cast<uintptr_t>(pointer)};
    }

    int32_t GetInt() const { return static_cast<int32_t>(static_cast<uint32_t>(data)); }
    bool GetBool() const { return data != 0; }
    float GetFloat() const
    {
        const uint32_t bits = static_cast<uint32_t>(data);
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }
    template<class T>
    T* GetPointer() const
    {
        return reinterpret_cast<T*>(data);
    }
};

} // namespace Velto

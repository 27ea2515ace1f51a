#pragma once
#include <cstdint>

// The value types of the hinge joint's settings. Angles are degrees.
namespace Velto {

struct JointLimits {
    float min = 0.0f;
    float minBounce = 0.0f;        // restitution at the lower limit
    float minHardness = 0.0f;      // not serialized
    float max = 0.0f;
    float maxBounce = 0.0f;
    float maxHardness = 0.0f;      // not serialized

    static const char* GetTypeString() { return "JointLimits"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The serialized order differs from the memory order.
        transfer.Transfer(min, "min", 0x800);
        transfer.Transfer(max, "max", 0x800);
        transfer.Transfer(minBounce, "minBounce", 0x800);
        transfer.Transfer(maxBounce, "maxBounce", 0x800);
    }
};

struct JointMotor {
    float targetVelocity = 0.0f;   // degrees per second
    float force = 0.0f;            // largest motor force
    int32_t freeSpin = 0;          // 0 or 1

    static const char* GetTypeString() { return "JointMotor"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(targetVelocity, "targetVelocity", 0x800);
        transfer.Transfer(force, "force");
        transfer.Transfer(freeSpin, "freeSpin", 0x100);
    }
};

struct JointSpring {
    float spring = 0.0f;           // stiffness
    float damper = 0.0f;
    float targetPosition = 0.0f;   // degrees

    static const char* GetTypeString() { return "JointSpring"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(spring, "spring", 0x800);
        transfer.Transfer(damper, "damper", 0x800);
        transfer.Transfer(targetPosition, "targetPosition", 0x800);
    }
};

} // namespace Velto

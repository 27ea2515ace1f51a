using System;

// Marks a rule that goes on from the progress the rule before it left (the
// preferences store and the game state's static fields) instead of starting
// afresh.
[AttributeUsage(AttributeTargets.Method)]
public sealed class KeepsProgressAttribute : Attribute
{
}

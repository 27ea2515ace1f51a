using VeltoEngine;

// An engine object only scripts hold (a static reference).
public static class HeldObjects
{
    public static Object s_Held;
}

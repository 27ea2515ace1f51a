namespace VeltoEngine
{
    // How an animation or a curve continues outside its time range. As a
    // curve's pre- or post-wrap mode, Loop repeats, PingPong goes back and
    // forth and every other value clamps; a curve reports clamping as ClampForever.
    public enum WrapMode
    {
        Default = 0,
        Once = 1,
        Loop = 2,
        PingPong = 4,
        ClampForever = 8,
    }
}

namespace VeltoEngine
{
    // A window function: places the controls of the in-game window whose ID it
    // is given.
    public delegate void GUIWindowCallback(int windowID);
}

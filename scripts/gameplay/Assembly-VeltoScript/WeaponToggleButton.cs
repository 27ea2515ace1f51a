using VeltoEngine;

// Toggles the primary weapon between 0 and 1 and shows the selected one's
// image. It neither switches the models nor tells the selection buttons, and
// sets no image at start.
public class WeaponToggleButton : TouchButton
{
    public Texture weapon0Texture;
    public Texture weapon1Texture;

    protected override void Press()
    {
        guiTexture.texture = weapon0Texture;
        if (GameState.weaponIndex == 0)
        {
            GameState.weaponIndex = 1;
            guiTexture.texture = weapon1Texture;
        }
        else
        {
            GameState.weaponIndex = 0;
        }
    }
}

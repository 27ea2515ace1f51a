using VeltoEngine;

// Brings out a playing level's sticks in the stick fire mode
// (GameState.stickFire 1), where the fire button is hidden and the right-hand
// stick fires. The level keeps them switched off (the sticks' objects
// inactive, the character's stick control disabled), so that in the other
// mode it plays as the fire button alone plays it. The mode is read on the
// level's first frame, once the game state has started and loaded the saved
// fire mode; then the switch turns itself off.
public class StickFireSwitch : MonoBehaviour
{
    // Switched on in the stick fire mode: the sticks and their rings.
    public GameObject[] stickObjects;
    // Enabled in the stick fire mode: the control that reads the sticks.
    public TwinStickShooterControl stickControl;

    void Update()
    {
        enabled = false;
        if (GameState.stickFire != 1)
            return;
        for (int i = 0; i < stickObjects.Length; i++)
            stickObjects[i].active = true;
        stickControl.enabled = true;
    }
}

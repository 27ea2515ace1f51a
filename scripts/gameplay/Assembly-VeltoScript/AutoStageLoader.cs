using System.Collections;
using VeltoEngine;

// The level between two stages: hides its four items, and half a second
// later loads the level whose build index is the saved stage. The stage
// levels 2 to 9 stand at the indices of their stages; any other saved stage
// (stage 1, whose level stands elsewhere, a stage past the last stage level,
// or an index that is no stage level's, such as the menu's or this level's
// own) loads the menu instead, so that a saved value can neither reload this
// level for ever nor leave the player in a level without a way out.
public class AutoStageLoader : MonoBehaviour
{
    // The stage levels that stand at the index of their stage.
    public const int FirstIndexedStage = 2;
    public const int LastIndexedStage = 9;

    public Behaviour[] hiddenItems = new Behaviour[4];

    public IEnumerator Start()
    {
        for (int i = 0; i < hiddenItems.Length; i++)
            hiddenItems[i].enabled = false;
        yield return new WaitForSeconds(0.5f);
        int stage = PlayerPrefs.GetInt(PreferenceKeys.Stage);
        Debug.Log("Next stage: stage " + stage);
        if (IsStageLevelIndex(stage))
            Application.LoadLevel(stage);
        else
            Application.LoadLevel(LevelNames.Menu);
    }

    // The level at that build index is the stage level of the same number.
    public static bool IsStageLevelIndex(int index)
    {
        return index >= FirstIndexedStage && index <= LastIndexedStage && index != Application.loadedLevel;
    }
}

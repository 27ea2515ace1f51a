using System.Collections;
using VeltoEngine;

// What the buttons that start a stage share: the sequence that hides the
// page, shows the loading screen and, a second later, loads the stage level
// of `stage`. Once a sequence has begun, the menu's buttons take no more
// touches (stageLoading) until the level is replaced.
public abstract class StageLoadButton : TouchButton
{
    // The highest stage with a level of its own.
    public const int LastStageLevel = 9;

    // The button whose sequence is loading a stage; none before.
    static StageLoadButton s_Loading;

    public Behaviour loadingScreen;
    public int stage = 1;

    // Whether a stage has begun loading from the menu.
    public static bool stageLoading
    {
        get { return s_Loading != null; }
    }

    public IEnumerator LoadSequence()
    {
        s_Loading = this;
        ChooseStageAtLoad();
        Behaviour[] items = HiddenItems();
        for (int i = 0; i < items.Length; i++)
            items[i].enabled = false;
        loadingScreen.enabled = true;
        yield return new WaitForSeconds(1.0f);
        Application.LoadLevel(LevelNames.StagePrefix + stage);
    }

    // The menu goes with its level: the next one takes touches again.
    public void OnDisable()
    {
        if (s_Loading == this)
            s_Loading = null;
    }

    // The saved stage, or stage 1 when none was saved or what was saved is no
    // stage: the key missing, or holding 0, a negative number or no integer
    // at all (which the store reads as 0). There is no level below stage 1,
    // and a load of one would leave the loading screen up for good.
    protected static int SavedStage()
    {
        int saved = PlayerPrefs.GetInt(PreferenceKeys.Stage);
        return saved < 1 ? 1 : saved;
    }

    // Whether the stage past the last stage level was drawn at random.
    protected static void WriteRandomStage(bool random)
    {
        PlayerPrefs.SetInt(PreferenceKeys.RandomStage, random ? 1 : 0);
    }

    protected virtual void ChooseStageAtLoad()
    {
    }

    protected abstract Behaviour[] HiddenItems();
}

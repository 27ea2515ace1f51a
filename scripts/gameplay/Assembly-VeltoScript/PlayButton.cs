using VeltoEngine;

// Starts the game when a touch ends on it: stage 1 without saved progress,
// else the saved stage (a random one past maxStage; stage 1 for a saved stage
// that is none, see SavedStage).
public class PlayButton : StageLoadButton
{
    public Behaviour[] hiddenItems = new Behaviour[8];
    public int maxStage = 9;

    protected override void StartButton()
    {
        TakeScreenRect();
        Debug.Log("Menu loaded: touch Play to start");
    }

    protected override void Press()
    {
        ClickAndShowPressed();
    }

    protected override void Release()
    {
        ShowNormal();
        StartCoroutine_Auto(LoadSequence());
    }

    protected override void ChooseStageAtLoad()
    {
        if (!PlayerPrefs.HasKey(PreferenceKeys.ProgressFlag))
        {
            stage = 1;
            return;
        }
        stage = SavedStage();
        if (stage > maxStage)
        {
            WriteRandomStage(true);
            stage = Random.Range(1, maxStage + 1);
        }
        else
        {
            WriteRandomStage(false);
        }
    }

    protected override Behaviour[] HiddenItems()
    {
        return hiddenItems;
    }
}

using VeltoEngine;

// Starts the saved stage at a press. The stage is chosen when the page
// starts: a saved stage past the last stage level plays a random one.
public class StageStartButton : StageLoadButton
{
    public Behaviour[] hiddenItems = new Behaviour[3];

    protected override void StartButton()
    {
        stage = PlayerPrefs.GetInt(PreferenceKeys.Stage);
        if (stage > LastStageLevel)
        {
            WriteRandomStage(true);
            stage = Random.Range(1, LastStageLevel + 1);
            StageDrawn();
        }
        else
        {
            WriteRandomStage(false);
        }
        TakeScreenRect();
    }

    protected override void Press()
    {
        ClickAndShowPressed();
        StartCoroutine_Auto(LoadSequence());
    }

    protected override Behaviour[] HiddenItems()
    {
        return hiddenItems;
    }

    // A stage was drawn at random.
    protected virtual void StageDrawn()
    {
    }
}

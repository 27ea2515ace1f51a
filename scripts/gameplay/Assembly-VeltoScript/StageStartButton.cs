using VeltoEngine;

// Starts the saved stage at a press. The stage is chosen when the page
// starts: a saved stage past the last stage level plays a random one, and
// stage 1 stands in for a saved stage that is none (see SavedStage).
public class StageStartButton : StageLoadButton
{
    public Behaviour[] hiddenItems = new Behaviour[3];

    protected override void StartButton()
    {
        stage = SavedStage();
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

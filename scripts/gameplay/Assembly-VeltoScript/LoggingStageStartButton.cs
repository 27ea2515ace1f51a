using VeltoEngine;

// A stage-start button that writes the stage it drew to the log.
public class LoggingStageStartButton : StageStartButton
{
    protected override void StageDrawn()
    {
        Log(stage);
    }
}

using VeltoEngine;

// Switches on a camera image effect of its game object (by class name) from
// a given frame on, so that the frames before it keep their colours.
public class EffectSwitcher : MonoBehaviour
{
    public string effect = "PlainShaderPass";
    public int fromFrame = 70;

    bool switched;

    void Update()
    {
        if (switched || Time.frameCount < fromFrame)
            return;
        switched = true;
        Behaviour target = GetComponent(effect) as Behaviour;
        if (target == null)
        {
            Debug.LogError("EffectSwitcher: no " + effect + " on " + name);
            return;
        }
        target.enabled = true;
        Debug.Log("EffectSwitcher: " + effect + " on from frame " + Time.frameCount);
    }
}

using System.Reflection;
using VeltoEngine;

// Switches on a camera image effect of its game object (by class name) from
// a given frame on, so that the frames before it keep their colours. An
// effect whose device or shader cannot run it switches itself off at its
// start: the log line says which of the two happens.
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
        Shader shader = EffectShader(target);
        if (SystemInfo.supportsImageEffects && shader != null && shader.isSupported)
            Debug.Log("EffectSwitcher: " + effect + " on from frame " + Time.frameCount);
        else
            Debug.Log("EffectSwitcher: " + effect + " cannot run here (" + WhyNot(shader) + "): it switches itself off and the frames keep their colours");
    }

    static string WhyNot(Shader shader)
    {
        if (!SystemInfo.supportsImageEffects)
            return "the device has no image effects";
        return shader == null ? "it has no shader" : "its shader " + shader.name + " is not supported";
    }

    // The effect's public shader field, or null when it has none.
    static Shader EffectShader(Behaviour target)
    {
        FieldInfo field = target.GetType().GetField("shader");
        return field != null ? field.GetValue(target) as Shader : null;
    }
}

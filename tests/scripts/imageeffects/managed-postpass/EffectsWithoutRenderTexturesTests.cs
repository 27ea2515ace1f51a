using VeltoEngine;

namespace EffectTests
{
    // Without render textures (so without image effects) every effect of this
    // family switches itself off at Start; the camera then draws the frame
    // unfiltered.
    public static class EffectsWithoutRenderTextures
    {
        public static void EveryEffectSwitchesItselfOffAtStart()
        {
            EffectTestHooks.SetRenderTexturesEnabled(false);
            Expect.False(SystemInfo.supportsImageEffects, "no image effects");

            global::SwirlPass swirl = EffectTest.New<global::SwirlPass>();
            swirl.shader = EffectTestHooks.LoadShader("Swirl.shader");
            global::SpinWarpPass spin = EffectTest.New<global::SpinWarpPass>();
            spin.shader = EffectTestHooks.LoadShader("SpinWarp.shader");
            global::TrailBlendPass trail = EffectTest.New<global::TrailBlendPass>();
            trail.shader = EffectTestHooks.LoadShader("TrailBlend.shader");
            global::ConeBlurPass cone = EffectTest.New<global::ConeBlurPass>();
            global::ColorBloomPass glow = EffectTest.New<global::ColorBloomPass>();
            glow.downsampleShader = EffectTestHooks.LoadShader("GlowDownsample.shader");
            glow.blurShader = EffectTestHooks.LoadShader("GlowBlur.shader");
            glow.compositeShader = EffectTestHooks.LoadShader("GlowComposite.shader");
            global::ContrastAdaptPass adapt = EffectTest.New<global::ContrastAdaptPass>();
            adapt.luminanceShader = EffectTestHooks.LoadShader("ContrastLuminance.shader");
            adapt.reduceShader = EffectTestHooks.LoadShader("ContrastReduce.shader");
            adapt.adaptShader = EffectTestHooks.LoadShader("ContrastAdapt.shader");
            adapt.applyShader = EffectTestHooks.LoadShader("ContrastApply.shader");
            global::GrainPass grain = EffectTest.New<global::GrainPass>();
            grain.rgbShader = EffectTestHooks.LoadShader("GrainRGB.shader");
            grain.yuvShader = EffectTestHooks.LoadShader("GrainYUV.shader");
            grain.grainTexture = new Texture2D(8, 8);
            grain.scratchTexture = new Texture2D(8, 8);
            global::DepthShadePass shade = EffectTest.New<global::DepthShadePass>();
            shade.shader = EffectTestHooks.LoadShader("DepthShade.shader");

            MonoBehaviour[] effects = { swirl, spin, trail, cone, glow, adapt, grain, shade };
            foreach (MonoBehaviour effect in effects)
            {
                EffectTest.Start(effect);
                Expect.False(EffectTestHooks.IsEnabled(effect), effect.GetType().Name);
            }
            EffectTestHooks.SetRenderTexturesEnabled(true);
        }
    }
}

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

            SwirlPass swirl = EffectTest.New<SwirlPass>();
            swirl.shader = EffectTestHooks.LoadShader("Swirl.shader");
            SpinWarpPass spin = EffectTest.New<SpinWarpPass>();
            spin.shader = EffectTestHooks.LoadShader("SpinWarp.shader");
            TrailBlendPass trail = EffectTest.New<TrailBlendPass>();
            trail.shader = EffectTestHooks.LoadShader("TrailBlend.shader");
            ConeBlurPass cone = EffectTest.New<ConeBlurPass>();
            ColorBloomPass glow = EffectTest.New<ColorBloomPass>();
            glow.downsampleShader = EffectTestHooks.LoadShader("GlowDownsample.shader");
            glow.blurShader = EffectTestHooks.LoadShader("GlowBlur.shader");
            glow.compositeShader = EffectTestHooks.LoadShader("GlowComposite.shader");
            ContrastAdaptPass adapt = EffectTest.New<ContrastAdaptPass>();
            adapt.luminanceShader = EffectTestHooks.LoadShader("ContrastLuminance.shader");
            adapt.reduceShader = EffectTestHooks.LoadShader("ContrastReduce.shader");
            adapt.adaptShader = EffectTestHooks.LoadShader("ContrastAdapt.shader");
            adapt.applyShader = EffectTestHooks.LoadShader("ContrastApply.shader");
            GrainPass grain = EffectTest.New<GrainPass>();
            grain.rgbShader = EffectTestHooks.LoadShader("GrainRGB.shader");
            grain.yuvShader = EffectTestHooks.LoadShader("GrainYUV.shader");
            grain.grainTexture = new Texture2D(8, 8);
            grain.scratchTexture = new Texture2D(8, 8);
            DepthShadePass shade = EffectTest.New<DepthShadePass>();
            shade.shader = EffectTestHooks.LoadShader("DepthShade.shader");

            MonoBehaviour[] effects = { swirl, spin, trail, cone, glow, adapt, grain, shade };
            foreach (MonoBehaviour effect in effects)
            {
                EffectTest.Start(effect);
                Expect.False(effect.enabled, effect.GetType().Name);
            }
            EffectTestHooks.SetRenderTexturesEnabled(true);
        }
    }
}

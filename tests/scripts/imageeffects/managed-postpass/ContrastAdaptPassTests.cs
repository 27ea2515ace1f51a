using VeltoEngine;

namespace EffectTests
{
    public static class ContrastAdaptPass
    {
        private static global::ContrastAdaptPass NewAdapt()
        {
            global::ContrastAdaptPass adapt = EffectTest.New<global::ContrastAdaptPass>();
            adapt.luminanceShader = EffectTestHooks.LoadShader("ContrastLuminance.shader");
            adapt.reduceShader = EffectTestHooks.LoadShader("ContrastReduce.shader");
            adapt.adaptShader = EffectTestHooks.LoadShader("ContrastAdapt.shader");
            adapt.applyShader = EffectTestHooks.LoadShader("ContrastApply.shader");
            EffectTest.Start(adapt);
            return adapt;
        }

        private static Vector4 AdaptParams(global::ContrastAdaptPass adapt)
        {
            return EffectTest.Vector(EffectTest.MaterialField(adapt, "adaptMat"), "_AdaptParams");
        }

        public static void TheBlendFactorFollowsTheFrameTime()
        {
            global::ContrastAdaptPass adapt = NewAdapt();
            Expect.True(EffectTestHooks.IsEnabled(adapt), "the shaders run on ES 2.0");
            RenderTexture source = EffectTest.Filled(16, 8, Color.grey);
            RenderTexture destination = new RenderTexture(16, 8, 0);
            float[] steps = { 1f / 30f, 1f / 15f, 0f };
            // 1 - 0.98^(30 dt); a zero frame time still moves 1 % a frame.
            float[] factors = { 0.02f, 0.0396f, 0.01f };
            for (int i = 0; i < steps.Length; i++)
            {
                EffectTestHooks.StepTime(steps[i]);
                EffectTest.Render(adapt, source, destination);
                EffectTest.Near(new Vector4(factors[i], 0.2f, 0.6f, 0f), AdaptParams(adapt), 2e-5f,
                                "frame time " + steps[i]);
            }
        }

        public static void IndicesAlternateAndContinueAcrossAReEnable()
        {
            global::ContrastAdaptPass adapt = NewAdapt();
            RenderTexture source = EffectTest.Filled(16, 8, Color.grey);
            RenderTexture destination = new RenderTexture(16, 8, 0);
            Material apply = null;
            EffectTest.Render(adapt, source, destination);
            apply = EffectTest.MaterialField(adapt, "applyMat");
            Expect.Equal(1, adapt.currentAdapt, "the first frame blends 0 into 1");
            Expect.Equal(EffectTestHooks.TextureID(adapt.adaptTextures[1]), EffectTestHooks.TextureIDOf(apply, "_AdaptTex"),
                         "and applies 1");
            EffectTest.Render(adapt, source, destination);
            Expect.Equal(0, adapt.currentAdapt, "the second blends 1 into 0");
            EffectTest.Render(adapt, source, destination);
            RenderTexture old = adapt.adaptTextures[0];
            adapt.enabled = false;
            Expect.True(adapt.adaptTextures[0] == null && adapt.adaptTextures[1] == null, "disabling drops the textures");
            Expect.False(old, "and destroys them");
            Expect.Equal(1, adapt.currentAdapt, "the index stays");
            adapt.enabled = true;
            Expect.True(adapt.adaptTextures[0] && adapt.adaptTextures[1], "fresh textures");
            EffectTest.Render(adapt, source, destination);
            apply = EffectTest.MaterialField(adapt, "applyMat");
            Expect.Equal(0, adapt.currentAdapt, "the alternation goes on from where it was");
            Expect.Equal(EffectTestHooks.TextureID(adapt.adaptTextures[0]), EffectTestHooks.TextureIDOf(apply, "_AdaptTex"),
                         "and applies 0");
        }

        public static void TheImageIsHalvedDownToOneTexel()
        {
            global::ContrastAdaptPass adapt = NewAdapt();
            string[] blits = EffectTest.TracedFrame(adapt, EffectTest.Filled(480, 320, Color.grey),
                                                    new RenderTexture(480, 320, 0));
            string[] reductions = EffectTest.Through(blits, "Velto/ImageEffects/ContrastReduce");
            string[] steps = { "480x320 -> 240x160", "240x160 -> 120x80", "120x80 -> 60x40", "60x40 -> 30x20",
                               "30x20 -> 15x10", "15x10 -> 7x5", "7x5 -> 3x2", "3x2 -> 1x1" };
            Expect.Equal(steps.Length, reductions.Length, "eight reductions for 480 x 320");
            for (int i = 0; i < steps.Length && i < reductions.Length; i++)
                EffectTest.StartsWith("Blit " + steps[i], reductions[i], "reduction " + i);
            EffectTest.StartsWith("Blit 480x320 -> 480x320 shader \"Velto/ImageEffects/ContrastLuminance\"", blits[0],
                                  "luminance first");
            string[] adaptations = EffectTest.Through(blits, "Velto/ImageEffects/ContrastAdapt");
            Expect.Equal(1, adaptations.Length, "one adaptation");
            if (adaptations.Length == 1)
                EffectTest.StartsWith("Blit 1x1 -> 1x1", adaptations[0], "between the 1 x 1 textures");
            EffectTest.StartsWith("Blit 480x320 -> 480x320 shader \"Velto/ImageEffects/ContrastApply\"",
                                  blits[blits.Length - 1], "applied last");

            string[] narrow = EffectTest.Through(EffectTest.TracedFrame(adapt, EffectTest.Filled(5, 1, Color.grey),
                                                                        new RenderTexture(5, 1, 0)),
                                                 "Velto/ImageEffects/ContrastReduce");
            Expect.Equal(2, narrow.Length, "two reductions for 5 x 1");
            if (narrow.Length == 2)
            {
                EffectTest.StartsWith("Blit 5x1 -> 2x1", narrow[0], "5 x 1 first");
                EffectTest.StartsWith("Blit 2x1 -> 1x1", narrow[1], "5 x 1 second");
            }
        }

        public static void NewAdaptationTexturesStartAtMidGrey()
        {
            global::ContrastAdaptPass adapt = NewAdapt();
            Vector4 grey = EffectTest.Bytes(global::ContrastAdaptPass.kInitialAdaptation);
            for (int i = 0; i < 2; i++)
            {
                Expect.Equal(1, adapt.adaptTextures[i].width, "1 x 1");
                Expect.Equal(HideFlags.HideAndDontSave, (HideFlags)EffectTestHooks.HideFlagsOf(adapt.adaptTextures[i]), "hide flags");
                EffectTest.Near(grey, EffectTest.Pixel(adapt.adaptTextures[i], 0, 0), 1f, "texture " + i);
            }
        }

        public static void AMissingShaderSwitchesTheEffectOffQuietly()
        {
            string[] fields = { "luminanceShader", "reduceShader", "adaptShader", "applyShader" };
            foreach (string field in fields)
            {
                global::ContrastAdaptPass adapt = EffectTest.New<global::ContrastAdaptPass>();
                adapt.luminanceShader = EffectTestHooks.LoadShader("ContrastLuminance.shader");
                adapt.reduceShader = EffectTestHooks.LoadShader("ContrastReduce.shader");
                adapt.adaptShader = EffectTestHooks.LoadShader("ContrastAdapt.shader");
                adapt.applyShader = EffectTestHooks.LoadShader("ContrastApply.shader");
                typeof(global::ContrastAdaptPass).GetField(field).SetValue(adapt, null);
                EffectTest.Start(adapt);
                Expect.False(EffectTestHooks.IsEnabled(adapt), "without " + field);
            }
        }

        // Our shaders: the adapted value a moves from mid-grey toward the
        // measured luminance (kept within the limits) by k; the image becomes
        // 0.5 + (source - a) x 2.
        public static void AGreyImageIsStretchedAroundTheAdaptedValue()
        {
            global::ContrastAdaptPass adapt = NewAdapt();
            Color colour = new Color(0.4f, 0.4f, 0.4f, 1f);
            RenderTexture source = EffectTest.Filled(40, 24, colour);
            RenderTexture destination = new RenderTexture(40, 24, 0);
            adapt.adaptRate = 1f;
            EffectTestHooks.StepTime(1f / 30f);
            EffectTest.Render(adapt, source, destination);
            // k = 1: the adapted value is the measurement itself.
            // The adapt shader writes the value to every channel.
            EffectTest.Near(new Vector4(102f, 102f, 102f, 102f),
                            EffectTest.Pixel(adapt.adaptTextures[adapt.currentAdapt], 0, 0), 2f,
                            "adapted to the measured luminance");
            EffectTest.Near(new Vector4(128f, 128f, 128f, 255f), EffectTest.Pixel(destination, 20, 12), 3f,
                            "the mean becomes mid-grey");
        }
    }
}

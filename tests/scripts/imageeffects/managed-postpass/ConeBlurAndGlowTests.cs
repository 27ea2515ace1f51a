using VeltoEngine;

namespace EffectTests
{
    // ConeBlurPass (its shader from a text literal, one material shared by
    // every instance) and ColorBloomPass (the glow).
    public static class ConeBlurAndGlow
    {
        // The shared material outlives tests: each test starts without it.
        private static void ResetSharedMaterial()
        {
            Material shared = (Material)EffectTest.StaticField(typeof(ConeBlurPass), "sharedMaterial");
            if (shared)
            {
                Object.DestroyImmediate(shared.shader);
                Object.DestroyImmediate(shared);
            }
            EffectTest.SetStaticField(typeof(ConeBlurPass), "sharedMaterial", null);
        }

        private static Material Shared()
        {
            return (Material)EffectTest.StaticField(typeof(ConeBlurPass), "sharedMaterial");
        }

        public static void TheShaderLiteralPassesTheContentToolsStrictCheck()
        {
            Expect.Equal("", EffectTestHooks.CheckShaderText(ConeBlurPass.ShaderText), "messages on ES 2.0 and ES 1.1");
            Expect.False(ConeBlurPass.ShaderText.Contains("\\"), "ShaderText strings have no escapes");
        }

        public static void TheSharedMaterialAndItsShaderAreHiddenAndGoWithAnyInstance()
        {
            ResetSharedMaterial();
            ConeBlurPass first = EffectTest.New<ConeBlurPass>();
            ConeBlurPass second = EffectTest.New<ConeBlurPass>();
            EffectTest.Start(first);
            EffectTest.Start(second);
            Expect.True(EffectTestHooks.IsEnabled(first) && EffectTestHooks.IsEnabled(second), "the literal's shader runs on ES 2.0");
            Material shared = Shared();
            Expect.True(shared, "made at Start");
            Expect.Equal(HideFlags.HideAndDontSave, (HideFlags)EffectTestHooks.HideFlagsOf(shared), "material hide flags");
            Expect.Equal(HideFlags.HideAndDontSave, (HideFlags)EffectTestHooks.HideFlagsOf(shared.shader), "shader hide flags");
            Shader shader = shared.shader;
            second.enabled = false;
            Expect.False(shared, "disabling one instance destroys the shared material");
            Expect.False(shader, "and its shader");
            RenderTexture source = EffectTest.Filled(48, 32, new Color(0f, 1f, 0f, 1f));
            RenderTexture destination = new RenderTexture(48, 32, 0);
            EffectTest.Render(first, source, destination);
            Expect.True(Shared() && Shared() != shared, "the next use makes both again");
            EffectTest.Near(EffectTest.Bytes(new Color(0f, 1f, 0f, 1f)), EffectTest.Pixel(destination, 20, 10), 2f, "still blurs");
            ResetSharedMaterial();
        }

        public static void AConeBlurredUniformImageKeepsItsColour()
        {
            ResetSharedMaterial();
            ConeBlurPass blur = EffectTest.New<ConeBlurPass>();
            EffectTest.Start(blur);
            Color colour = new Color(0.8f, 0.3f, 0.1f, 1f);
            RenderTexture source = EffectTest.Filled(480, 320, colour);
            RenderTexture destination = EffectTest.Filled(480, 320, Color.black);
            EffectTest.Render(blur, source, destination);
            EffectTest.Near(EffectTest.Bytes(colour), EffectTest.Pixel(destination, 240, 160), 2f, "centre");
            EffectTest.Near(EffectTest.Bytes(colour), EffectTest.Pixel(destination, 0, 0), 2f, "corner");
            ResetSharedMaterial();
        }

        private struct SizeCase
        {
            public int width;
            public int height;
            public string quarter;

            public SizeCase(int width, int height, string quarter)
            {
                this.width = width;
                this.height = height;
                this.quarter = quarter;
            }
        }

        public static void ConeBlurStepsWidenByTheSpreadOnQuarterSizeTextures()
        {
            SizeCase[] cases = { new SizeCase(480, 320, "120x80"), new SizeCase(6, 6, "1x1") };
            foreach (SizeCase c in cases)
            {
                ResetSharedMaterial();
                ConeBlurPass blur = EffectTest.New<ConeBlurPass>();
                EffectTest.Start(blur);
                string size = c.width + "x" + c.height;
                string[] blits = EffectTest.TracedFrame(blur, EffectTest.Filled(c.width, c.height, Color.white),
                                                        new RenderTexture(c.width, c.height, 0));
                Expect.Equal(5, blits.Length, size + ": downsample, three blur steps, copy");
                if (blits.Length != 5)
                    continue;
                EffectTest.StartsWith("BlitMultiTap " + size + " -> " + c.quarter + " shader \"Hidden/Velto/ConeBlur\"",
                                      blits[0], size + " downsample");
                for (int i = 0; i < 3; i++)
                    EffectTest.StartsWith("BlitMultiTap " + c.quarter + " -> " + c.quarter, blits[1 + i],
                                          size + " step " + i);
                EffectTest.StartsWith("Blit " + c.quarter + " -> " + size + " shader \"Hidden/BlitCopy\"", blits[4],
                                      size + " copy of the result");
            }
            ResetSharedMaterial();
        }

        // The multi-tap blit hands its first tap's offset to the material
        // (_BlurOffsets): the cone's taps start at (-o, -o), the glow's at (o, o).
        public static void BlurStepOffsetsGrowBySpread()
        {
            ResetSharedMaterial();
            ConeBlurPass blur = EffectTest.New<ConeBlurPass>();
            EffectTest.Start(blur);
            ColorBloomPass glow = NewGlow();
            glow.blurSpread = 0.6f;
            RenderTexture a = new RenderTexture(8, 8, 0);
            RenderTexture b = new RenderTexture(8, 8, 0);
            float[] offsets = { 0.5f, 1.1f, 1.7f };
            for (int i = 0; i < offsets.Length; i++)
            {
                blur.BlurStep(a, b, i);
                Vector4 cone = EffectTest.Vector(Shared(), "_BlurOffsets");
                Expect.Near(-offsets[i], cone.x, 1e-6f, "cone step " + i + " x");
                Expect.Near(-offsets[i], cone.y, 1e-6f, "cone step " + i + " y");
                glow.BlurStep(a, b, i);
                Vector4 glowTap = EffectTest.Vector(EffectTest.MaterialField(glow, "blurMat"), "_BlurOffsets");
                Expect.Near(offsets[i], glowTap.x, 1e-6f, "glow step " + i + " x");
                Expect.Near(offsets[i], glowTap.y, 1e-6f, "glow step " + i + " y");
            }
            blur.DownsampleQuarter(a, b);
            Vector4 first = EffectTest.Vector(Shared(), "_BlurOffsets");
            Expect.True(first.x == -1f && first.y == -1f, "the downsample's first tap is (-1, -1)");
            ResetSharedMaterial();
        }

        public static void GlowStepsAndComposite()
        {
            ColorBloomPass glow = NewGlow();
            glow.blurIterations = 2;
            glow.blurSpread = 0.6f;
            string[] blits = EffectTest.TracedFrame(glow, EffectTest.Filled(480, 320, Color.white),
                                                    new RenderTexture(480, 320, 0));
            Expect.Equal(5, blits.Length, "downsample, two blur steps, copy, composite");
            if (blits.Length != 5)
                return;
            EffectTest.StartsWith("Blit 480x320 -> 120x80 shader \"Velto/ImageEffects/GlowDownsample\"", blits[0],
                                  "downsample");
            EffectTest.StartsWith("BlitMultiTap 120x80 -> 120x80 shader \"Velto/ImageEffects/GlowBlur\"", blits[1],
                                  "first step");
            EffectTest.StartsWith("BlitMultiTap 120x80 -> 120x80 shader \"Velto/ImageEffects/GlowBlur\"", blits[2],
                                  "second step");
            EffectTest.StartsWith("Blit 480x320 -> 480x320 shader \"Hidden/BlitCopy\"", blits[3], "the image copied");
            EffectTest.StartsWith("Blit 120x80 -> 480x320 shader \"Velto/ImageEffects/GlowComposite\"", blits[4],
                                  "the glow added on top");
        }

        private static ColorBloomPass NewGlow()
        {
            ColorBloomPass glow = EffectTest.New<ColorBloomPass>();
            glow.downsampleShader = EffectTestHooks.LoadShader("GlowDownsample.shader");
            glow.blurShader = EffectTestHooks.LoadShader("GlowBlur.shader");
            glow.compositeShader = EffectTestHooks.LoadShader("GlowComposite.shader");
            EffectTest.Start(glow);
            return glow;
        }

        private struct IntensityCase
        {
            public float intensity;
            public float stored;
            public float blurAlpha;
            public float compositeAlpha;

            public IntensityCase(float intensity, float stored, float blurAlpha, float compositeAlpha)
            {
                this.intensity = intensity;
                this.stored = stored;
                this.blurAlpha = blurAlpha;
                this.compositeAlpha = compositeAlpha;
            }
        }

        public static void GlowIntensitySetsTheBlurAndCompositeAlphas()
        {
            IntensityCase[] cases = {
                // Nothing clamps the blur alpha's sum.
                new IntensityCase(12f, 10f, 1.25f, 1f),
                new IntensityCase(1.5f, 1.5f, 0.375f, 1f),
                new IntensityCase(0.5f, 0.5f, 0.25f, 0.5f),
                new IntensityCase(-2f, 0f, 0.25f, 0f),
            };
            foreach (IntensityCase c in cases)
            {
                ColorBloomPass glow = NewGlow();
                glow.intensity = c.intensity;
                glow.tint = new Color(0.4f, 0.6f, 0.8f, 1f);
                EffectTest.Render(glow, EffectTest.Filled(48, 32, Color.white), new RenderTexture(48, 32, 0));
                string what = "intensity " + c.intensity;
                Expect.Same(c.stored, glow.intensity, what + " stored");
                Expect.Near(c.blurAlpha, EffectTest.Vector(EffectTest.MaterialField(glow, "blurMat"), "_Color").w,
                            1e-6f, what + " blur alpha");
                EffectTest.Near(new Vector4(1f, 1f, 1f, c.compositeAlpha),
                                EffectTest.Vector(EffectTest.MaterialField(glow, "compositeMat"), "_Color"), 1e-6f,
                                what + " composite colour");
                EffectTest.Near(new Vector4(0.4f, 0.6f, 0.8f, 0.25f),
                                EffectTest.Vector(EffectTest.MaterialField(glow, "downsampleMat"), "_Color"), 1e-6f,
                                what + " downsample colour: the tint, its alpha quartered");
            }
        }

        public static void GlowSettingsAreClampedAndStoredBack()
        {
            ColorBloomPass glow = NewGlow();
            glow.blurIterations = 31;
            glow.blurSpread = 0.2f;
            EffectTest.Render(glow, EffectTest.Filled(48, 32, Color.white), new RenderTexture(48, 32, 0));
            Expect.Equal(30, glow.blurIterations, "iterations 31 -> 30");
            Expect.Same(0.5f, glow.blurSpread, "spread 0.2 -> 0.5");
            glow.blurIterations = -1;
            glow.blurSpread = 3f;
            EffectTest.Render(glow, EffectTest.Filled(48, 32, Color.white), new RenderTexture(48, 32, 0));
            Expect.Equal(0, glow.blurIterations, "iterations -1 -> 0");
            Expect.Same(1f, glow.blurSpread, "spread 3 -> 1");
        }

        public static void AGlowWithoutItsDownsampleShaderSwitchesOff()
        {
            ColorBloomPass glow = EffectTest.New<ColorBloomPass>();
            glow.blurShader = EffectTestHooks.LoadShader("GlowBlur.shader");
            glow.compositeShader = EffectTestHooks.LoadShader("GlowComposite.shader");
            EffectTest.Start(glow);
            Expect.False(EffectTestHooks.IsEnabled(glow), "disabled");
        }

        public static void AGlowWithoutItsBlurShaderSwitchesOffWithoutThrowing()
        {
            ColorBloomPass glow = EffectTest.New<ColorBloomPass>();
            glow.downsampleShader = EffectTestHooks.LoadShader("GlowDownsample.shader");
            glow.compositeShader = EffectTestHooks.LoadShader("GlowComposite.shader");
            EffectTest.Start(glow);
            Expect.False(EffectTestHooks.IsEnabled(glow), "disabled");
        }

        // Our shaders: downsample = source x tint (alpha quartered); each blur
        // step = the sum of four taps x the blur alpha (a uniform image: x 4 x
        // alpha); composite adds glow.rgb x Clamp01(intensity) onto the copy.
        private static float GlowChannel(float source, float tint, float intensity, int iterations)
        {
            float blurAlpha = 0.25f + Mathf.Clamp01((intensity - 1f) / 4f);
            float glow = source * tint * Mathf.Pow(4f * blurAlpha, iterations);
            return Mathf.Min(1f, source + Mathf.Min(1f, glow) * Mathf.Clamp01(intensity)) * 255f;
        }

        public static void AGlowOnAUniformImageAddsTheClosedFormGlow()
        {
            Color colour = new Color(0.2f, 0.1f, 0.4f, 1f);
            Color tint = new Color(0.5f, 1f, 0.25f, 1f);
            float[] intensities = { 0.5f, 2f };
            int[] iterations = { 3, 1 };
            for (int i = 0; i < intensities.Length; i++)
            {
                ColorBloomPass glow = NewGlow();
                glow.intensity = intensities[i];
                glow.blurIterations = iterations[i];
                glow.tint = tint;
                RenderTexture source = EffectTest.Filled(480, 320, colour);
                RenderTexture destination = EffectTest.Filled(480, 320, Color.black);
                EffectTest.Render(glow, source, destination);
                Vector4 expected = new Vector4(GlowChannel(colour.r, tint.r, intensities[i], iterations[i]),
                                               GlowChannel(colour.g, tint.g, intensities[i], iterations[i]),
                                               GlowChannel(colour.b, tint.b, intensities[i], iterations[i]), 255f);
                EffectTest.Near(expected, EffectTest.Pixel(destination, 240, 160), 3f, "intensity " + intensities[i]);
            }
        }
    }
}

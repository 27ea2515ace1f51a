using VeltoEngine;

namespace EffectTests
{
    public static class GrainPass
    {
        private static global::GrainPass NewGrain(int grainSize, int scratchSize)
        {
            global::GrainPass grain = EffectTest.New<global::GrainPass>();
            grain.rgbShader = EffectTestHooks.LoadShader("GrainRGB.shader");
            grain.yuvShader = EffectTestHooks.LoadShader("GrainYUV.shader");
            grain.grainTexture = new Texture2D(grainSize, grainSize);
            grain.scratchTexture = new Texture2D(scratchSize, scratchSize);
            EffectTest.Start(grain);
            return grain;
        }

        private static Material Used(global::GrainPass grain)
        {
            return (Material)typeof(global::GrainPass)
                .GetProperty("material", System.Reflection.BindingFlags.Instance | System.Reflection.BindingFlags.NonPublic)
                .GetValue(grain, null);
        }

        private static void Frame(global::GrainPass grain)
        {
            EffectTest.Render(grain, EffectTest.Filled(48, 32, Color.grey), new RenderTexture(48, 32, 0));
        }

        public static void TheGrainScaleTilesTheTextureOverTheScreen()
        {
            // A 480 x 320 screen, a 128 x 128 grain texture.
            float[] sizes = { 2f, 0.05f };
            float[] stored = { 2f, 0.1f };
            Vector2[] scales = { new Vector2(1.875f, 1.25f), new Vector2(37.5f, 25f) };
            for (int i = 0; i < sizes.Length; i++)
            {
                global::GrainPass grain = NewGrain(128, 64);
                grain.grainSize = sizes[i];
                Frame(grain);
                Expect.Same(stored[i], grain.grainSize, "grain size " + sizes[i] + " stored");
                Vector4 offsetScale = EffectTest.Vector(Used(grain), "_GrainOffsetScale");
                Expect.Near(scales[i].x, offsetScale.z, 1e-4f, "grain size " + sizes[i] + " x scale");
                Expect.Near(scales[i].y, offsetScale.w, 1e-4f, "grain size " + sizes[i] + " y scale");
                Vector4 scratch = EffectTest.Vector(Used(grain), "_ScratchOffsetScale");
                Expect.Same(7.5f, scratch.z, "scratch x scale 480 / 64");
                Expect.Same(5f, scratch.w, "scratch y scale 320 / 64");
            }
        }

        public static void SettingsAreClampedAndStoredBack()
        {
            global::GrainPass grain = NewGrain(8, 8);
            grain.scratchRate = 0f;
            grain.grainMin = -1f;
            grain.grainMax = 9f;
            grain.scratchMin = -2f;
            grain.scratchMax = 6f;
            grain.scratchJitter = 2f;
            Frame(grain);
            Expect.Same(1f, grain.scratchRate, "scratch rate 0 -> 1: a jump at most every 2 s");
            Expect.Same(0f, grain.grainMin, "grain min");
            Expect.Same(5f, grain.grainMax, "grain max");
            Expect.Same(0f, grain.scratchMin, "scratch min");
            Expect.Same(5f, grain.scratchMax, "scratch max");
            Expect.Same(1f, grain.scratchJitter, "jitter");
        }

        public static void RandomValuesAreDrawnInTheFixedOrder()
        {
            global::GrainPass grain = NewGrain(128, 64);
            EffectTestHooks.StepTime(1f / 32f);
            EffectTestHooks.SeedRandom(1234);
            float timeDraw = Random.value;
            float scratchX = Random.value;
            float scratchY = Random.value;
            float grainX = Random.value;
            float grainY = Random.value;
            float jitterX = Random.value;
            float jitterY = Random.value;
            float grainStrength = Random.Range(0.1f, 0.2f);
            float scratchStrength = Random.Range(0.05f, 0.25f);
            float nextGrainX = Random.value;
            float nextGrainY = Random.value;
            EffectTestHooks.SeedRandom(1234);
            Frame(grain);
            Material material = Used(grain);
            Expect.Near(timeDraw * 2f / 10f - 1f / 32f, grain.scratchTimeLeft, 1e-6f, "the scratch timer");
            Expect.Same(scratchX, grain.scratchX, "scratch x");
            Expect.Same(scratchY, grain.scratchY, "scratch y");
            EffectTest.Near(new Vector4(grainX, grainY, 1.875f, 1.25f), EffectTest.Vector(material, "_GrainOffsetScale"),
                            1e-6f, "grain offset");
            EffectTest.Near(new Vector4(scratchX + jitterX * 0.01f, scratchY + jitterY * 0.01f, 7.5f, 5f),
                            EffectTest.Vector(material, "_ScratchOffsetScale"), 1e-6f, "scratch offset");
            EffectTest.Near(new Vector4(grainStrength, scratchStrength, 0f, 0f), EffectTest.Vector(material, "_Intensity"),
                            1e-6f, "strengths");
            if (grain.scratchTimeLeft > 0f)
            {
                // The scratch offset holds: the next frame draws the grain offset first.
                Frame(grain);
                Vector4 next = EffectTest.Vector(material, "_GrainOffsetScale");
                Expect.Same(nextGrainX, next.x, "next grain x");
                Expect.Same(nextGrainY, next.y, "next grain y");
                Expect.Same(scratchX, grain.scratchX, "scratch x kept");
            }
        }

        public static void ATimerOfExactlyZeroDrawsANewScratchOffset()
        {
            global::GrainPass grain = NewGrain(8, 8);
            grain.scratchTimeLeft = 0f;
            grain.scratchX = -5f;
            Frame(grain);
            Expect.True(grain.scratchX >= 0f && grain.scratchX <= 1f, "a new offset");
            Expect.True(grain.scratchTimeLeft < 0.2f, "a new span of at most 2 / rate");
        }

        public static void MonochromeAndUnsupportedYuvPickTheRgbMaterial()
        {
            global::GrainPass grain = NewGrain(8, 8);
            Expect.False(grain.yuvUnsupported, "the YUV shader runs on ES 2.0");
            Expect.True(Used(grain).shader == grain.rgbShader, "monochrome: RGB");
            grain.monochrome = false;
            Expect.True(Used(grain).shader == grain.yuvShader, "coloured: YUV");
            global::GrainPass fallback = NewGrain(8, 8);
            fallback.monochrome = false;
            fallback.yuvUnsupported = true;
            Expect.True(Used(fallback).shader == fallback.rgbShader, "YUV unsupported: RGB");
            Expect.True(EffectTest.MaterialField(fallback, "yuvMat") == null, "the YUV material is never made");
        }

        public static void AMissingShaderOrTextureSwitchesTheEffectOffAtStart()
        {
            string[] fields = { "rgbShader", "yuvShader", "grainTexture", "scratchTexture" };
            foreach (string field in fields)
            {
                global::GrainPass grain = EffectTest.New<global::GrainPass>();
                grain.rgbShader = EffectTestHooks.LoadShader("GrainRGB.shader");
                grain.yuvShader = EffectTestHooks.LoadShader("GrainYUV.shader");
                grain.grainTexture = new Texture2D(8, 8);
                grain.scratchTexture = new Texture2D(8, 8);
                typeof(global::GrainPass).GetField(field).SetValue(grain, null);
                EffectTest.Start(grain);
                Expect.False(EffectTestHooks.IsEnabled(grain), "without " + field);
            }
        }

        public static void ZeroStrengthsLeaveTheImageAsItIs()
        {
            global::GrainPass grain = NewGrain(8, 8);
            grain.grainMin = grain.grainMax = grain.scratchMin = grain.scratchMax = 0f;
            Color colour = new Color(0.3f, 0.5f, 0.7f, 1f);
            RenderTexture destination = EffectTest.Filled(48, 32, Color.black);
            foreach (bool monochrome in new bool[] { true, false })
            {
                grain.monochrome = monochrome;
                EffectTest.Render(grain, EffectTest.Filled(48, 32, colour), destination);
                EffectTest.Near(EffectTest.Bytes(colour), EffectTest.Pixel(destination, 24, 16), 2f,
                                monochrome ? "RGB" : "YUV");
            }
        }
    }
}

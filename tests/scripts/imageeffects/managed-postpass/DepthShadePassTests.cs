using VeltoEngine;

namespace EffectTests
{
    public static class DepthShadePass
    {
        private static global::DepthShadePass NewShade()
        {
            global::DepthShadePass shade = EffectTest.New<global::DepthShadePass>();
            shade.shader = EffectTestHooks.LoadShader("DepthShade.shader");
            shade.noiseTexture = new Texture2D(4, 4);
            EffectTestHooks.SetFarClipPlane(shade.camera, 100f);
            EffectTest.Start(shade);
            return shade;
        }

        private static Material MaterialOf(global::DepthShadePass shade)
        {
            return EffectTest.MaterialField(shade, "mat");
        }

        private static void Frame(global::DepthShadePass shade, int width, int height)
        {
            EffectTest.Render(shade, EffectTest.Filled(width, height, Color.white), new RenderTexture(width, height, 0));
        }

        public static void DefaultsOnA480By320Source()
        {
            global::DepthShadePass shade = NewShade();
            Expect.True(shade.supported && EffectTestHooks.IsEnabled(shade), "five passes on ES 2.0 with depth textures");
            Frame(shade, 480, 320);
            Material material = MaterialOf(shade);
            // The noise tiles a 240 x 160 occlusion image with a 4 x 4 texture.
            EffectTest.Near(new Vector4(60f, 40f, 0f, 0f), EffectTest.Vector(material, "_NoiseScale"), 0f,
                            "noise scale of a 240 x 160 occlusion");
            EffectTest.Near(new Vector4(0.4f, 0.01f, 1f, 1.5f), EffectTest.Vector(material, "_Params"), 1e-7f,
                            "parameters");
            // The vertical blur comes last.
            EffectTest.Near(new Vector4(0f, 0.00625f, 0f, 0f), EffectTest.Vector(material, "_BlurOffset"), 1e-7f,
                            "vertical blur offset 2 / 320");
            EffectTest.Near(new Vector4(57.735f * 1.5f, 57.735f, 100f, 0f), EffectTest.Vector(material, "_FarCorner"),
                            1e-3f, "far corner for 60 degrees, far 100, aspect 1.5");
        }

        public static void TheOcclusionIsBlurredAcrossThenDown()
        {
            global::DepthShadePass shade = NewShade();
            string[] blits = EffectTest.TracedFrame(shade, EffectTest.Filled(480, 320, Color.white),
                                                    new RenderTexture(480, 320, 0));
            string[] passes = EffectTest.Through(blits, "Velto/ImageEffects/DepthShade");
            Expect.Equal(4, passes.Length, "occlusion, two blurs, composite");
            if (passes.Length != 4)
                return;
            EffectTest.StartsWith("Blit none -> 240x160 shader \"Velto/ImageEffects/DepthShade\" pass 1", passes[0],
                                  "medium occlusion at half size, no source");
            EffectTest.StartsWith("Blit none -> 480x320 shader \"Velto/ImageEffects/DepthShade\" pass 3", passes[1],
                                  "horizontal blur");
            EffectTest.Contains("_BlurOffset=(0.00416667, 0, 0, 0)", passes[1], "2 / 480");
            EffectTest.Contains("240x160 _Params=", passes[1], "reads the half-size occlusion");
            EffectTest.StartsWith("Blit 480x320 -> 480x320 shader \"Velto/ImageEffects/DepthShade\" pass 3", passes[2],
                                  "vertical blur");
            EffectTest.Contains("_BlurOffset=(0, 0.00625, 0, 0)", passes[2], "2 / 320");
            EffectTest.StartsWith("Blit 480x320 -> 480x320 shader \"Velto/ImageEffects/DepthShade\" pass 4", passes[3],
                                  "composite");

            shade.blurWidth = 0;
            passes = EffectTest.Through(EffectTest.TracedFrame(shade, EffectTest.Filled(480, 320, Color.white),
                                                               new RenderTexture(480, 320, 0)),
                                        "Velto/ImageEffects/DepthShade");
            Expect.Equal(2, passes.Length, "blur width 0: occlusion and composite");
            if (passes.Length == 2)
            {
                EffectTest.StartsWith("Blit 480x320 -> 240x160 shader \"Velto/ImageEffects/DepthShade\" pass 1",
                                      passes[0], "the occlusion pass gets the camera image");
                EffectTest.Contains("pass 4", passes[1], "composite of the unblurred occlusion");
            }
        }

        public static void SettingsAreClampedAndStoredBack()
        {
            global::DepthShadePass shade = NewShade();
            int[] downsamples = { 0, 9, 3 };
            int[] stored = { 1, 6, 3 };
            Vector2[] scales = { new Vector2(120f, 80f), new Vector2(20f, 13.25f), new Vector2(40f, 26.5f) };
            for (int i = 0; i < downsamples.Length; i++)
            {
                shade.downsample = downsamples[i];
                Frame(shade, 480, 320);
                Expect.Equal(stored[i], shade.downsample, "downsample " + downsamples[i]);
                EffectTest.Near(new Vector4(scales[i].x, scales[i].y, 0f, 0f),
                                EffectTest.Vector(MaterialOf(shade), "_NoiseScale"), 1e-5f,
                                "occlusion size for downsample " + downsamples[i]);
            }
            shade.radius = 0f;
            shade.minDepth = 1f;
            shade.intensity = 9f;
            shade.attenuation = 0.1f;
            shade.blurWidth = 7;
            shade.quality = (DepthShadeQuality)7;
            Frame(shade, 480, 320);
            Expect.Same(0.05f, shade.radius, "radius");
            Expect.Same(0.5f, shade.minDepth, "min depth");
            Expect.Same(4f, shade.intensity, "intensity");
            Expect.Same(0.2f, shade.attenuation, "attenuation");
            Expect.Equal(4, shade.blurWidth, "blur width");
            Expect.Equal(DepthShadeQuality.High, shade.quality, "quality 7 picks the last occlusion pass");
            EffectTest.Near(new Vector4(0.05f, 0.5f, 5f, 4f), EffectTest.Vector(MaterialOf(shade), "_Params"), 1e-6f,
                            "clamped parameters");
        }

        public static void BlurWidthZeroSkipsTheBlur()
        {
            global::DepthShadePass shade = NewShade();
            shade.blurWidth = 0;
            Frame(shade, 480, 320);
            EffectTest.Near(Vector4.zero, EffectTest.Vector(MaterialOf(shade), "_BlurOffset"), 0f,
                            "the blur offset keeps the shader's default");
        }

        public static void AFourPassShaderIsRefusedAtStart()
        {
            global::DepthShadePass shade = EffectTest.New<global::DepthShadePass>();
            string pass = "Pass { SetTexture [_MainTex] { Combine texture } } ";
            shade.shader = EffectTestHooks.ShaderFromText(
                "Shader \"Test/FourPasses\" { Properties { _MainTex (\"\", 2D) = \"white\" {} } SubShader { "
                + pass + pass + pass + pass + "} }");
            EffectTest.Start(shade);
            Expect.False(shade.supported, "not supported");
            Expect.False(EffectTestHooks.IsEnabled(shade), "disabled");
        }

        public static void WithoutTheDepthFormatTheEffectIsRefused()
        {
            EffectTestHooks.SetDepthFormatSupported(false);
            global::DepthShadePass shade = NewShade();
            EffectTestHooks.SetDepthFormatSupported(true);
            Expect.False(shade.supported || EffectTestHooks.IsEnabled(shade), "refused");
        }

        public static void EnablingAsksTheCameraForDepthAndNormals()
        {
            global::DepthShadePass shade = NewShade();
            Expect.Equal(DepthTextureMode.DepthNormals, shade.camera.depthTextureMode & DepthTextureMode.DepthNormals,
                         "requested");
            shade.enabled = false;
            shade.camera.depthTextureMode = DepthTextureMode.Depth;
            shade.enabled = true;
            Expect.Equal(DepthTextureMode.Depth | DepthTextureMode.DepthNormals, shade.camera.depthTextureMode,
                         "added to the other flags");
        }

        public static void AnUnsupportedEffectStillWritesTheDestination()
        {
            global::DepthShadePass shade = NewShade();
            shade.supported = false;
            Color colour = new Color(0.1f, 0.7f, 0.3f, 1f);
            RenderTexture destination = EffectTest.Filled(48, 32, Color.black);
            EffectTest.Render(shade, EffectTest.Filled(48, 32, colour), destination);
            Expect.False(EffectTestHooks.IsEnabled(shade), "switched off");
            EffectTest.Near(EffectTest.Bytes(colour), EffectTest.Pixel(destination, 24, 16), 2f, "the image unshaded");
        }

        public static void DisablingDestroysTheMaterialAndTheNextFrameMakesItAgain()
        {
            global::DepthShadePass shade = NewShade();
            Material first = MaterialOf(shade);
            shade.enabled = false;
            Expect.False(first, "destroyed");
            shade.enabled = true;
            Frame(shade, 48, 32);
            Expect.True(MaterialOf(shade) && MaterialOf(shade) != first, "made again");
            Expect.Equal(EffectTestHooks.TextureID(shade.noiseTexture), EffectTestHooks.TextureIDOf(MaterialOf(shade), "_NoiseTex"),
                         "with the noise texture");
        }
    }
}

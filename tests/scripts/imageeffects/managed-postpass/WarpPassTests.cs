using VeltoEngine;

namespace EffectTests
{
    // SwirlPass and SpinWarpPass through WarpHelper.RenderDistortion.
    public static class WarpPasses
    {
        private static Material Run(PostPassBase effect, string shaderFile, bool upsideDown)
        {
            effect.shader = EffectTestHooks.LoadShader(shaderFile);
            EffectTest.Start(effect);
            RenderTexture source = EffectTest.Filled(64, 64, Color.red);
            if (upsideDown)
                EffectTestHooks.StoreUpsideDown(source);
            RenderTexture destination = new RenderTexture(64, 64, 0);
            EffectTest.Render(effect, source, destination);
            return EffectTest.MaterialField(effect, "cachedMaterial");
        }

        private static Matrix4x4 TurnAboutZ(float degrees)
        {
            return Matrix4x4.TRS(Vector3.zero, Quaternion.FromEulerAngles(0f, 0f, degrees), Vector3.one);
        }

        public static void AFlippedSourceMirrorsTheCentreAndTurnsTheOtherWay()
        {
            SwirlPass swirl = EffectTest.New<SwirlPass>();
            swirl.centre = new Vector2(0.5f, 0.2f);
            swirl.angle = 50f;
            Material material = Run(swirl, "Swirl.shader", true);
            Expect.True(EffectTestHooks.IsEnabled(swirl), "the shader runs on ES 2.0");
            EffectTest.Near(new Vector4(0.5f, 0.8f, 0.3f, 0.3f), EffectTest.Vector(material, "_CenterRadius"), 1e-6f,
                            "centre mirrored");
            Expect.Near(-0.87266f, EffectTestHooks.FloatOf(material, "_Angle"), 1e-5f, "angle in radians, negated");
            Matrix4x4 rotation = EffectTest.Matrix(material, "_Rotation");
            EffectTest.Near(TurnAboutZ(-50f), rotation, 1e-5f, "a -50 degree turn");
            Expect.Near(Mathf.Cos(50f * 0.0174532924f), rotation[0, 0], 1e-5f, "cos 50");
            Expect.Near(Mathf.Sin(50f * 0.0174532924f), rotation[0, 1], 1e-5f, "clockwise: +sin 50 above the diagonal");
            Expect.Same(new Vector2(0.5f, 0.2f), swirl.centre, "the field keeps its value");
            Expect.Same(50f, swirl.angle, "the field keeps its value");
        }

        public static void AnUprightSourceKeepsCentreAndAngle()
        {
            SpinWarpPass spin = EffectTest.New<SpinWarpPass>();
            spin.centre = new Vector2(0.5f, 0.2f);
            Material material = Run(spin, "SpinWarp.shader", false);
            EffectTest.Near(new Vector4(0.5f, 0.2f, 0.4f, 0.4f), EffectTest.Vector(material, "_CenterRadius"), 1e-6f,
                            "centre as set");
            Expect.Near(0.87266f, EffectTestHooks.FloatOf(material, "_Angle"), 1e-5f, "50 degrees in radians");
            EffectTest.Near(TurnAboutZ(50f), EffectTest.Matrix(material, "_Rotation"), 1e-5f, "a 50 degree turn");
        }

        public static void AngleZeroSendsTheIdentity()
        {
            SwirlPass swirl = EffectTest.New<SwirlPass>();
            swirl.angle = 0f;
            Material material = Run(swirl, "Swirl.shader", false);
            EffectTest.Near(Matrix4x4.identity, EffectTest.Matrix(material, "_Rotation"), 1e-7f, "identity");
            Expect.Same(0f, EffectTestHooks.FloatOf(material, "_Angle"), "0 radians");
        }

        public static void DefaultCentresAndRadii()
        {
            Material swirl = Run(EffectTest.New<SwirlPass>(), "Swirl.shader", false);
            EffectTest.Near(new Vector4(0.5f, 0.5f, 0.3f, 0.3f), EffectTest.Vector(swirl, "_CenterRadius"), 0f,
                            "SwirlPass");
            Material spin = Run(EffectTest.New<SpinWarpPass>(), "SpinWarp.shader", false);
            EffectTest.Near(new Vector4(0.5f, 0.5f, 0.4f, 0.4f), EffectTest.Vector(spin, "_CenterRadius"), 0f,
                            "SpinWarpPass");
        }

        public static void AWarpedUniformImageStaysUniform()
        {
            Color colour = new Color(0.2f, 0.4f, 0.6f, 1f);
            foreach (string file in new string[] { "Swirl.shader", "SpinWarp.shader" })
            {
                PostPassBase effect = file == "Swirl.shader" ? (PostPassBase)EffectTest.New<SwirlPass>()
                                                             : EffectTest.New<SpinWarpPass>();
                effect.shader = EffectTestHooks.LoadShader(file);
                EffectTest.Start(effect);
                RenderTexture source = EffectTest.Filled(64, 64, colour);
                RenderTexture destination = EffectTest.Filled(64, 64, Color.black);
                EffectTest.Render(effect, source, destination);
                EffectTest.Near(EffectTest.Bytes(colour), EffectTest.Pixel(destination, 32, 32), 2f, file + " centre");
                EffectTest.Near(EffectTest.Bytes(colour), EffectTest.Pixel(destination, 1, 60), 2f, file + " corner");
            }
        }
    }
}

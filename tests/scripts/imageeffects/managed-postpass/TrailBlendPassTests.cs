using VeltoEngine;

namespace EffectTests
{
    public static class TrailBlendPass
    {
        private static global::TrailBlendPass NewTrail()
        {
            global::TrailBlendPass trail = EffectTest.New<global::TrailBlendPass>();
            trail.shader = EffectTestHooks.LoadShader("TrailBlend.shader");
            EffectTest.Start(trail);
            return trail;
        }

        public static void PersistenceIsClampedAndSetsTheWeight()
        {
            float[] persistences = { 0.8f, 1.5f, -1f };
            float[] stored = { 0.8f, 0.92f, 0f };
            float[] weights = { 0.2f, 0.08f, 1f };
            for (int i = 0; i < persistences.Length; i++)
            {
                global::TrailBlendPass trail = NewTrail();
                trail.persistence = persistences[i];
                EffectTest.Render(trail, EffectTest.Filled(16, 16, Color.red), new RenderTexture(16, 16, 0));
                Material material = EffectTest.MaterialField(trail, "cachedMaterial");
                Expect.Same(stored[i], trail.persistence, "persistence " + persistences[i] + " stored");
                Expect.Near(weights[i], EffectTestHooks.FloatOf(material, "_Weight"), 1e-6f,
                            "persistence " + persistences[i] + " weight");
            }
        }

        public static void NoBlitReadsTheTextureItWrites()
        {
            global::TrailBlendPass trail = NewTrail();
            RenderTexture source = EffectTest.Filled(16, 16, Color.red);
            for (int frame = 0; frame < 3; frame++)
            {
                EffectTest.Render(trail, source, new RenderTexture(16, 16, 0));
                Material material = EffectTest.MaterialField(trail, "cachedMaterial");
                int read = EffectTestHooks.TextureIDOf(material, "_AccumTex");
                Expect.True(read != 0 && read != EffectTestHooks.TextureID(trail.trailTexture),
                            "frame " + frame + ": the blend read the other accumulation texture");
            }
        }

        public static void ASizeChangeRestartsTheTrailFromTheCurrentImage()
        {
            global::TrailBlendPass trail = NewTrail();
            Color a = new Color(1f, 0f, 0f, 1f);
            Color b = new Color(0f, 0f, 1f, 1f);
            EffectTest.Render(trail, EffectTest.Filled(32, 16, a), new RenderTexture(32, 16, 0));
            RenderTexture first = trail.trailTexture;
            RenderTexture destination = EffectTest.Filled(16, 8, Color.black);
            EffectTest.Render(trail, EffectTest.Filled(16, 8, b), destination);
            Expect.False(first, "the old texture is destroyed");
            Expect.Equal(16, trail.trailTexture.width, "new width");
            Expect.Equal(8, trail.trailTexture.height, "new height");
            Expect.Equal(HideFlags.HideAndDontSave, (HideFlags)EffectTestHooks.HideFlagsOf(trail.trailTexture), "hide flags");
            EffectTest.Near(EffectTest.Bytes(b), EffectTest.Pixel(destination, 8, 4), 2f, "seeded with the new image");
        }

        public static void TheSecondFrameHoldsTwentyPercentOfTheNewImage()
        {
            global::TrailBlendPass trail = NewTrail();
            Color a = new Color(0.8f, 0.2f, 0.4f, 1f);
            Color b = new Color(0.2f, 0.9f, 0.0f, 1f);
            RenderTexture destination = EffectTest.Filled(64, 64, Color.black);
            EffectTest.Render(trail, EffectTest.Filled(64, 64, a), destination);
            EffectTest.Near(EffectTest.Bytes(a), EffectTest.Pixel(destination, 32, 32), 2f, "the first frame unchanged");
            EffectTest.Render(trail, EffectTest.Filled(64, 64, b), destination);
            Color blend = new Color(b.r * 0.2f + a.r * 0.8f, b.g * 0.2f + a.g * 0.8f, b.b * 0.2f + a.b * 0.8f, 1f);
            EffectTest.Near(EffectTest.Bytes(blend), EffectTest.Pixel(destination, 32, 32), 2f, "0.2 B + 0.8 A");
        }

        public static void TheExtraBlurKeepsAUniformTrail()
        {
            global::TrailBlendPass trail = NewTrail();
            trail.extraBlur = true;
            Color a = new Color(0.5f, 0.25f, 0.75f, 1f);
            RenderTexture destination = EffectTest.Filled(64, 64, Color.black);
            EffectTest.Render(trail, EffectTest.Filled(64, 64, a), destination);
            EffectTest.Render(trail, EffectTest.Filled(64, 64, a), destination);
            EffectTest.Near(EffectTest.Bytes(a), EffectTest.Pixel(destination, 10, 50), 2f, "uniform");
        }

        public static void DisablingDestroysMaterialAndAccumulation()
        {
            global::TrailBlendPass trail = NewTrail();
            EffectTest.Render(trail, EffectTest.Filled(16, 16, Color.red), new RenderTexture(16, 16, 0));
            RenderTexture accumulation = trail.trailTexture;
            Material material = EffectTest.MaterialField(trail, "cachedMaterial");
            trail.enabled = false;
            Expect.False(accumulation, "accumulation destroyed");
            Expect.False(material, "material destroyed");
            Expect.True(trail.trailTexture == null, "field cleared");
        }
    }
}

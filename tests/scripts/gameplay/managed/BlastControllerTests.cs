using System;
using VeltoEngine;

// The controller: the parts it finds and adds, the settings pass, repeated
// explosions, its lifetime and the shared default materials.
public static class BlastControllerTests
{
    private const string kStandardKinds = "BlastTripleCloud BlastRing BlastFallout BlastPlume BlastHaze BlastFlash BlastPush";

    private struct AddCase
    {
        public string name;
        public bool addDistortion;
        public bool imageEffects;
        public string[] sceneParts;
        public Action<BlastController> flags;
        public string kinds;
    }

    public static void ThePartsAreFoundThenTheMissingKindsAddedInOrder()
    {
        AddCase[] cases = {
            new AddCase { name = "defaults", kinds = kStandardKinds },
            new AddCase { name = "distortion on", addDistortion = true, imageEffects = true,
                kinds = kStandardKinds + " BlastDistortion" },
            new AddCase { name = "distortion on without image effects", addDistortion = true, kinds = kStandardKinds },
            new AddCase { name = "scene parts stay first, not doubled",
                sceneParts = new string[] { "BlastFlash", "BlastCoreCloud", "BlastRing" },
                kinds = "BlastFlash BlastCoreCloud BlastRing BlastTripleCloud BlastFallout BlastPlume BlastHaze BlastPush" },
            new AddCase { name = "add flags off",
                flags = delegate(BlastController c) { c.addRing = false; c.addHaze = false; c.addPush = false; },
                kinds = "BlastTripleCloud BlastFallout BlastPlume BlastFlash" },
        };
        foreach (AddCase c in cases)
        {
            BlastTest.NewScene();
            ExplosionTestHooks.SetImageEffects(c.imageEffects || !c.addDistortion);
            AddCase row = c;
            BlastController controller = BlastTest.NewExplosion(delegate(BlastController b) {
                b.addDistortion = row.addDistortion;
                if (row.flags != null)
                    row.flags(b);
            }, c.sceneParts ?? new string[0]);
            Expect.Equal(c.kinds, BlastTest.Kinds(controller.parts), c.name);
            Expect.Equal(controller.parts.Length, controller.GetComponents(typeof(BlastPart)).Length, c.name + ": all parts");
        }
    }

    public static void AddedKindsAreResetAndScenePartsKeepTheirValues()
    {
        BlastTest.NewScene();
        BlastController controller = BlastTest.NewExplosion(null, "BlastFlash");
        Expect.Same(0.0f, controller.flash.intensity, "a scene flash is not reset");
        Expect.True(controller.flash == controller.parts[0], "the typed field holds the scene part");
        Expect.Same(50.0f, controller.push.radius, "an added push is reset");
        Expect.Same(8.0f, controller.ring.duration, "an added ring is reset");
        Expect.True(controller.tripleCloud.materialA == controller.burstMaterialA, "reset takes the controller's material");

        BlastTest.NewScene();
        controller = BlastTest.NewExplosion(delegate(BlastController b) { b.addDistortion = true; });
        Expect.Same(0.25f, controller.distortion.duration, "an added distortion gets its own duration");
    }

    private struct SettingsCase
    {
        public string name;
        public float size;
        public float duration;
        public float detail;
        public Color color;
        public Vector3 extraForce;
        public float baseSize;
        public float baseDetail;
        public Color baseColor;
        public Vector3 baseForce;
        public Vector3 baseVelocity;
        public float expectedSize;
        public float expectedTimeScale;
        public float expectedDetail;
        public Color expectedColor;
        public Vector3 expectedForce;
        public Vector3 expectedVelocity;
    }

    public static void TheSettingsPassDerivesTheWorkingValues()
    {
        Color tint = new Color(1.0f, 0.423f, 0.0f, 0.5f);
        SettingsCase[] cases = {
            new SettingsCase { name = "defaults, white", size = 10, duration = 3, detail = 1, color = tint,
                baseSize = 1, baseDetail = 1, baseColor = Color.white,
                expectedSize = 1.0f / 3.0f, expectedTimeScale = 1, expectedDetail = 1,
                expectedColor = new Color(1.0f, 0.7115f, 0.5f, 0.75f) },
            new SettingsCase { name = "defaults, black", size = 10, duration = 3, detail = 1, color = tint,
                baseSize = 1, baseDetail = 1, baseColor = Color.black,
                expectedSize = 1.0f / 3.0f, expectedTimeScale = 1, expectedDetail = 1,
                expectedColor = new Color(0.5f, 0.2115f, 0.0f, 0.75f) },
            new SettingsCase { name = "alpha 0 keeps the base colour", size = 30, duration = 6, detail = 0.5f,
                color = new Color(1, 0, 0, 0), baseSize = 2, baseDetail = 0.5f, baseColor = Color.white,
                expectedSize = 2, expectedTimeScale = 2, expectedDetail = 0.25f, expectedColor = Color.white },
            new SettingsCase { name = "alpha above 1 replaces it", size = 60, duration = 1.5f, detail = 2,
                color = new Color(0, 1, 0, 2), baseSize = 1, baseDetail = 3, baseColor = Color.white,
                expectedSize = 2, expectedTimeScale = 0.5f, expectedDetail = 6, expectedColor = new Color(0, 1, 0, 2) },
            new SettingsCase { name = "force and velocity with the extra force", size = 15, duration = 3, detail = 1,
                color = new Color(0, 0, 0, 0), extraForce = new Vector3(2, 4, 6), baseSize = 1, baseDetail = 1,
                baseColor = Color.white, baseForce = new Vector3(0, -10, 0), baseVelocity = new Vector3(8, 8, 8),
                expectedSize = 0.5f, expectedTimeScale = 1, expectedDetail = 1, expectedColor = Color.white,
                expectedForce = new Vector3(1, -3, 3), expectedVelocity = new Vector3(5, 6, 7) },
        };
        foreach (SettingsCase c in cases)
        {
            BlastTest.NewScene();
            BlastController controller = BlastTest.NewPreparedExplosion(null);
            controller.size = c.size;
            controller.duration = c.duration;
            controller.detail = c.detail;
            controller.color = c.color;
            controller.extraForce = c.extraForce;
            BlastPart part = controller.haze;
            part.baseSize = c.baseSize;
            part.baseDetail = c.baseDetail;
            part.baseColor = c.baseColor;
            part.baseForce = c.baseForce;
            part.baseVelocity = c.baseVelocity;
            part.duration = 1.25f;
            controller.ApplySettings();
            Expect.Near(c.expectedSize, part.size, 1e-6f, c.name + ": size");
            Expect.Near(c.expectedTimeScale, part.timeScale, 1e-6f, c.name + ": time scale");
            Expect.Near(c.expectedDetail, part.detail, 1e-6f, c.name + ": detail");
            BlastTest.Near(c.expectedColor, part.color, c.name + ": colour");
            Expect.Near(c.expectedForce, part.force, 1e-5f, c.name + ": force");
            Expect.Near(c.expectedVelocity, part.velocity, 1e-5f, c.name + ": velocity");
            Expect.Same(1.25f, part.duration, c.name + ": the duration is left as it is");
        }
    }

    public static void PartsArePreparedOnceAndExplosionsRederiveTheirValues()
    {
        BlastTest.NewScene();
        BlastController controller = BlastTest.NewExplosion();
        Expect.True(controller.firstApply, "nothing prepared before the start");
        BlastTest.Frames(1);
        Expect.False(controller.firstApply, "prepared at the start");
        GameObject childA = controller.tripleCloud.childA;
        Expect.True(childA != null, "the parts made their children");
        Expect.Same(1.0f / 3.0f, controller.tripleCloud.size, "one pass after N");
        Expect.Same(1.0f, controller.tripleCloud.baseSize, "the base copy is the reset value");

        int children = controller.transform.childCount;
        controller.haze.driven = false;
        controller.haze.size = 5.0f;
        controller.ring.size = 5.0f;
        controller.Explode();
        Expect.True(controller.tripleCloud.childA == childA, "no second preparation");
        Expect.Equal(children, controller.transform.childCount, "no new children");
        Expect.Same(1.0f / 3.0f, controller.ring.size, "a driven part's working value is derived again");
        Expect.Same(5.0f, controller.haze.size, "a part that is not driven keeps its values");
        Expect.Same(1.0f, controller.ring.baseSize, "no new base copy");
    }

    private struct LifetimeCase
    {
        public string name;
        public float lifetime;
        public bool explodeOnStart;
        public float seconds;
        public bool destroyed;
    }

    public static void TheObjectIsDestroyedWhenItsLifetimeHasPassed()
    {
        LifetimeCase[] cases = {
            new LifetimeCase { name = "alive before", lifetime = 1, explodeOnStart = true, seconds = 0.75f },
            new LifetimeCase { name = "gone after", lifetime = 1, explodeOnStart = true, seconds = 1.25f, destroyed = true },
            new LifetimeCase { name = "0: never", lifetime = 0, explodeOnStart = true, seconds = 3 },
            new LifetimeCase { name = "negative: never", lifetime = -1, explodeOnStart = true, seconds = 3 },
            new LifetimeCase { name = "never exploded", lifetime = 1, explodeOnStart = false, seconds = 3 },
        };
        foreach (LifetimeCase c in cases)
        {
            BlastTest.NewScene();
            LifetimeCase row = c;
            BlastController controller = BlastTest.NewExplosion(delegate(BlastController b) {
                b.lifetime = row.lifetime;
                b.explodeOnStart = row.explodeOnStart;
            });
            GameObject blast = controller.gameObject;
            BlastTest.Run(c.seconds);
            Expect.Equal(c.destroyed, blast == null, c.name);
            if (!c.explodeOnStart)
            {
                Expect.Same(1000.0f, controller.explodeTime, c.name + ": explode time");
                Expect.True(controller.firstApply, c.name + ": parts never prepared");
            }
        }
    }

    private struct MaterialCase
    {
        public string name;
        public Func<Material> getter;
        public string shader;
        public string texture;
        public Color tint;
        public Vector4 scaleOffset;
    }

    public static void TheDefaultMaterialsAreBuiltOnceFromTheirShaderAndTexture()
    {
        BlastTest.NewScene();
        Vector4 whole = new Vector4(1, 1, 0, 0);
        MaterialCase[] cases = {
            new MaterialCase { name = "burst A", getter = BlastController.GetDefaultBurstMaterialA,
                shader = ExplosionNames.ParticleShaderA, texture = ResourcePaths.ExplosionBurst, tint = Color.white,
                scaleOffset = new Vector4(0.5f, 1, 0, 0) },
            new MaterialCase { name = "burst B", getter = BlastController.GetDefaultBurstMaterialB,
                shader = ExplosionNames.ParticleShaderA, texture = ResourcePaths.ExplosionBurst, tint = Color.white,
                scaleOffset = new Vector4(0.5f, 1, 0.5f, 0) },
            new MaterialCase { name = "cloud A", getter = BlastController.GetDefaultCloudMaterialA,
                shader = ExplosionNames.ParticleShaderB, texture = ResourcePaths.ExplosionSmoke, tint = Color.white,
                scaleOffset = new Vector4(0.5f, 1, 0, 0) },
            new MaterialCase { name = "cloud B", getter = BlastController.GetDefaultCloudMaterialB,
                shader = ExplosionNames.ParticleShaderB, texture = ResourcePaths.ExplosionSmoke, tint = Color.white,
                scaleOffset = new Vector4(0.5f, 1, 0.5f, 0) },
            new MaterialCase { name = "plume", getter = BlastController.GetDefaultPlumeMaterial,
                shader = ExplosionNames.ParticleShaderA, texture = ResourcePaths.ExplosionPlume,
                tint = new Color(0.1f, 0.1f, 0.1f, 1), scaleOffset = whole },
            new MaterialCase { name = "fallout", getter = BlastController.GetDefaultFalloutMaterial,
                shader = ExplosionNames.ParticleShaderA, texture = ResourcePaths.ExplosionFallout, tint = Color.white,
                scaleOffset = whole },
            new MaterialCase { name = "haze", getter = BlastController.GetDefaultHazeMaterial,
                shader = ExplosionNames.ParticleShaderA, texture = ResourcePaths.ExplosionHaze, tint = Color.white,
                scaleOffset = whole },
        };
        foreach (MaterialCase c in cases)
        {
            Material material = c.getter();
            Expect.True(material == c.getter(), c.name + ": shared");
            Expect.Equal(c.shader, material.shader.name, c.name + ": shader");
            Expect.Equal(c.texture, ExplosionTestHooks.TextureOf(material, "_MainTex").name, c.name + ": texture");
            Vector4 tint;
            ExplosionTestHooks.VectorOf(material, ExplosionNames.TintProperty, out tint);
            Expect.Same(new Vector4(c.tint.r, c.tint.g, c.tint.b, c.tint.a), tint, c.name + ": tint");
            Vector4 scaleOffset;
            ExplosionTestHooks.ScaleOffsetOf(material, "_MainTex", out scaleOffset);
            Expect.Same(c.scaleOffset, scaleOffset, c.name + ": region");
        }

        Material distortion = BlastController.GetDefaultDistortionMaterial();
        Expect.Equal(ExplosionNames.DistortionShader, distortion.shader.name, "distortion: shader");
        Expect.Equal(ResourcePaths.ExplosionDistortion,
            ExplosionTestHooks.TextureOf(distortion, ExplosionNames.DistortionTextureProperty).name,
            "distortion: the texture goes into the distortion property");
        ExplosionTestHooks.SetImageEffects(false);
        Expect.True(BlastController.GetDefaultDistortionMaterial() == null, "no distortion material without image effects");
        ExplosionTestHooks.SetImageEffects(true);

        Material haze = BlastController.GetDefaultHazeMaterial();
        DestroyNow(haze);
        Material rebuilt = BlastController.GetDefaultHazeMaterial();
        Expect.True(rebuilt != null && rebuilt != haze, "a destroyed material is built again");
    }

    private static void DestroyNow(VeltoEngine.Object target)
    {
        VeltoEngine.Object.DestroyImmediate(target);
    }

    public static void WithoutImageEffectsThereIsNoDistortionAndNoError()
    {
        BlastTest.NewScene();
        ExplosionTestHooks.SetImageEffects(false);
        BlastController controller = BlastTest.NewExplosion(delegate(BlastController b) {
            b.addDistortion = true;
            b.distortionMaterial = null;
        });
        BlastTest.Frames(2);
        Expect.True(controller.distortion == null, "no distortion part");
        Expect.True(controller.distortionMaterial == null, "no distortion material");
        Expect.True(controller.tripleCloud.childA != null, "the rest exploded");
    }

    public static void APartFindsItsControllerByName()
    {
        BlastTest.NewScene();
        GameObject lone = new GameObject("Lone");
        BlastFlash flash = (BlastFlash)lone.AddComponent(ExplosionNames.Flash);
        Expect.True(flash.GetController() == null, "none on the object");
        BlastController controller = BlastTest.NewExplosion();
        Expect.True(controller.flash.GetController() == controller, "the object's controller");
    }
}

using VeltoEngine;

// Fogs the picture by distance and height. The shader gets the world-space
// rays through the four corners of the near plane, scaled so that a ray times
// the linear depth reaches the far plane, and the camera position; it
// rebuilds every pixel's world position from the depth texture.
public class DepthFogEffect : ScreenEffectCore
{
    public int fogPass = 0;
    public float nearCopy = 0.5f;
    public float farCopy = 50.0f;
    public float fovCopy = 60.0f;
    public float aspectCopy = 1.333333f;
    public float fogStart = 200.0f;
    public float density = 1.0f;
    public float heightFalloff = 100.0f;
    public float baseHeight = 0.0f;
    public Color fogTint = new Color(0.5f, 0.5f, 0.5f, 1.0f);

    public Shader fogShader;
    Material fogMaterial;

    // Both divisors the shader receives are floored here: a fog starting at
    // the camera (0) would otherwise hand it infinities and NaN pixels.
    public const float SmallestDivisor = 0.0001f;

    void CreateMaterials()
    {
        fogMaterial = CreateEffectMaterial(fogShader, fogMaterial);
    }

    void Start()
    {
        CreateMaterials();
        VerifyDeviceSupport(true);
    }

    // Before the camera next renders it must make the depth texture we read.
    void OnEnable()
    {
        camera.depthTextureMode |= DepthTextureMode.Depth;
    }

    // The rays through the near plane's corners as the rows 0..3 (top left,
    // top right, bottom right, bottom left), each as long as its way to the
    // far plane; outScale is that length.
    public static Matrix4x4 CornerRays(Transform view, float near, float far, float fov, float aspect,
                                       out float outScale)
    {
        float half = fov * 0.5f;
        float t = Mathf.Tan(half * 0.017453292f);
        Vector3 toRight = view.right * near * t * aspect;
        Vector3 toTop = view.up * near * t;
        Vector3 centre = view.forward * near;

        Vector3 topLeft = centre - toRight + toTop;
        float scale = topLeft.magnitude * far / near;
        topLeft = topLeft.normalized * scale;
        Vector3 topRight = (centre + toRight + toTop).normalized * scale;
        Vector3 bottomRight = (centre + toRight - toTop).normalized * scale;
        Vector3 bottomLeft = (centre - toRight - toTop).normalized * scale;

        Matrix4x4 corners = Matrix4x4.identity;
        corners.SetRow(0, new Vector4(topLeft.x, topLeft.y, topLeft.z, 0.0f));
        corners.SetRow(1, new Vector4(topRight.x, topRight.y, topRight.z, 0.0f));
        corners.SetRow(2, new Vector4(bottomRight.x, bottomRight.y, bottomRight.z, 0.0f));
        corners.SetRow(3, new Vector4(bottomLeft.x, bottomLeft.y, bottomLeft.z, 0.0f));
        outScale = scale;
        return corners;
    }

    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        CreateMaterials();
        if (PassThroughWithout(source, destination, fogMaterial))
            return;
        Camera view = camera;
        nearCopy = view.nearClipPlane;
        farCopy = view.farClipPlane;
        fovCopy = view.fieldOfView;
        aspectCopy = view.aspect;

        float scale;
        Matrix4x4 corners = CornerRays(view.transform, nearCopy, farCopy, fovCopy, aspectCopy, out scale);
        Vector3 position = view.transform.position;
        fogMaterial.SetMatrix(DepthEffectPropertyNames.CornerRays, corners);
        fogMaterial.SetVector(DepthEffectPropertyNames.CameraPosition,
                              new Vector4(position.x, position.y, position.z, 0.0f));
        fogMaterial.SetVector(DepthEffectPropertyNames.FogStart,
                              new Vector4(1.0f / Mathf.Max(fogStart, SmallestDivisor), scale - fogStart, 0.0f, 0.0f));
        fogMaterial.SetVector(DepthEffectPropertyNames.FogHeight,
                              new Vector4(baseHeight, 1.0f / Mathf.Max(heightFalloff, SmallestDivisor), 0.0f, 0.0f));
        fogMaterial.SetFloat(DepthEffectPropertyNames.FogDensity, density * 0.01f);
        fogMaterial.SetColor(DepthEffectPropertyNames.FogColor, fogTint);
        CornerBlit(source, destination, fogMaterial, fogPass);
    }

    // A full-screen quad whose vertex z is the row of the corner matrix for
    // its screen corner (bottom left 3, bottom right 2, top right 1, top left
    // 0); the shader takes the row from z and draws at a constant depth.
    public static void CornerBlit(RenderTexture source, RenderTexture target, Material material, int pass)
    {
        RenderTexture.active = target;
        material.SetTexture(EffectPropertyNames.MainTex, source);
        GL.PushMatrix();
        GL.LoadOrtho();
        material.SetPass(pass);
        GL.Begin(7);   // quads
        GL.MultiTexCoord2(0, 0.0f, 0.0f);
        GL.Vertex3(0.0f, 0.0f, 3.0f);
        GL.MultiTexCoord2(0, 1.0f, 0.0f);
        GL.Vertex3(1.0f, 0.0f, 2.0f);
        GL.MultiTexCoord2(0, 1.0f, 1.0f);
        GL.Vertex3(1.0f, 1.0f, 1.0f);
        GL.MultiTexCoord2(0, 0.0f, 1.0f);
        GL.Vertex3(0.0f, 1.0f, 0.0f);
        GL.End();
        GL.PopMatrix();
    }
}

using VeltoEngine;

// Outlines from the camera's depth-and-normals texture: two sensitivities
// (depth, normals), a sample distance in texels and a background colour go
// to the edge shader; pass 0 draws the edges over the picture, pass 1 over
// the background colour.
public class NormalsEdgeEffect : ScreenEffectCore
{
    public int mode = 0;
    public float depthWeight = 1.0f;
    public float normalWeight = 1.0f;
    public float sampleSpan = 0.0f;
    public Color backgroundColor = Color.white;

    public Shader edgeShader;
    Material edgeMaterial;

    const string EdgeSensitivity = "_EdgeSensitivity";
    const string SampleDistance = "_SampleDistance";
    const string EdgeBackground = "_EdgeBackground";

    void CreateMaterials()
    {
        edgeMaterial = CreateEffectMaterial(edgeShader, edgeMaterial);
    }

    void Start()
    {
        CreateMaterials();
        VerifyDeviceSupport(true);
    }

    // Before the camera next renders it must make the depth-and-normals
    // texture we read.
    void OnEnable()
    {
        camera.depthTextureMode |= DepthTextureMode.DepthNormals;
    }

    // The source stays in point filtering: the pool resets the sampling
    // settings of a texture it hands out again.
    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        CreateMaterials();
        if (PassThroughWithout(source, destination, edgeMaterial))
            return;
        source.filterMode = FilterMode.Point;
        edgeMaterial.SetVector(EdgeSensitivity,
                               new Vector4(depthWeight, normalWeight, 1.0f, normalWeight));
        edgeMaterial.SetFloat(SampleDistance, sampleSpan);
        edgeMaterial.SetVector(EdgeBackground,
                               new Vector4(backgroundColor.r, backgroundColor.g, backgroundColor.b, backgroundColor.a));
        Graphics.Blit(source, destination, edgeMaterial, mode == 0 ? 0 : 1);
    }
}

using VeltoEngine;

// Leaves trails behind moving things: each new image is blended into an
// accumulation of the screen's size kept across frames, which is shown. The
// accumulation lives in two textures used in turn, so that no blit reads the
// texture it writes.
public class TrailBlendPass : PostPassBase
{
    // The newest accumulation; the other texture of the pair receives the next.
    public RenderTexture trailTexture = null;
    public float persistence = 0.8f;
    public bool extraBlur = false;

    private RenderTexture spareTexture = null;

    protected override void Start()
    {
        if (!SystemInfo.supportsRenderTextures)
        {
            enabled = false;
            return;
        }
        base.Start();
    }

    protected override void OnDisable()
    {
        base.OnDisable();
        DestroyTextures();
    }

    private void DestroyTextures()
    {
        if (trailTexture)
            DestroyImmediate(trailTexture);
        if (spareTexture)
            DestroyImmediate(spareTexture);
        trailTexture = null;
        spareTexture = null;
    }

    private static RenderTexture MakeTexture(RenderTexture source)
    {
        RenderTexture texture = new RenderTexture(source.width, source.height, 0);
        texture.hideFlags = HideFlags.HideAndDontSave;
        return texture;
    }

    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        if (trailTexture == null || trailTexture.width != source.width || trailTexture.height != source.height
            || spareTexture == null)
        {
            DestroyTextures();
            trailTexture = MakeTexture(source);
            spareTexture = MakeTexture(source);
            Graphics.Blit(source, trailTexture);
        }
        if (extraBlur)
        {
            RenderTexture blurred = RenderTexture.GetTemporary(source.width / 4, source.height / 4, 0);
            try
            {
                Graphics.Blit(trailTexture, blurred);
                Graphics.Blit(blurred, trailTexture);
            }
            finally
            {
                RenderTexture.ReleaseTemporary(blurred);
            }
        }
        persistence = Mathf.Clamp(persistence, 0f, 0.92f);
        Material blend = material;
        blend.SetTexture(PostPassPropertyNames.AccumTex, trailTexture);
        blend.SetFloat(PostPassPropertyNames.Weight, 1f - persistence);
        Graphics.Blit(source, spareTexture, blend);
        RenderTexture newest = spareTexture;
        spareTexture = trailTexture;
        trailTexture = newest;
        Graphics.Blit(trailTexture, destination);
    }
}

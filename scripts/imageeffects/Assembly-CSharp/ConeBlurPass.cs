using VeltoEngine;

// Replaces the image by a cone-blurred copy, blurred on quarter-size textures
// with an iterated four-tap filter. Its shader is built from the text below;
// the one material is shared by every instance.
public class ConeBlurPass : MonoBehaviour
{
    public int iterations = 3;
    public float spread = 0.6f;

    private static string shaderText;
    private static Material sharedMaterial = null;

    static ConeBlurPass()
    {
        // The average of the four taps of a multi-tap blit.
        shaderText = @"Shader ""Hidden/Velto/ConeBlur"" {
Properties {
	_MainTex ("""", 2D) = ""white"" {}
}
SubShader {
	Pass {
		ZTest Always Cull Off ZWrite Off
		Fog { Mode Off }
		Program ""vp"" {
			SubProgram ""gles "" {
				""!!GLES
				#ifdef VERTEX
				attribute vec4 _glesVertex;
				attribute vec4 _glesMultiTexCoord0;
				attribute vec4 _glesMultiTexCoord1;
				attribute vec4 _glesMultiTexCoord2;
				attribute vec4 _glesMultiTexCoord3;
				uniform mat4 glstate_matrix_mvp;
				varying highp vec2 tap0;
				varying highp vec2 tap1;
				varying highp vec2 tap2;
				varying highp vec2 tap3;
				void main() {
					gl_Position = glstate_matrix_mvp * _glesVertex;
					tap0 = _glesMultiTexCoord0.xy;
					tap1 = _glesMultiTexCoord1.xy;
					tap2 = _glesMultiTexCoord2.xy;
					tap3 = _glesMultiTexCoord3.xy;
				}
				#endif
				#ifdef FRAGMENT
				precision mediump float;
				uniform sampler2D _MainTex;
				varying highp vec2 tap0;
				varying highp vec2 tap1;
				varying highp vec2 tap2;
				varying highp vec2 tap3;
				void main() {
					gl_FragColor = (texture2D(_MainTex, tap0) + texture2D(_MainTex, tap1)
						+ texture2D(_MainTex, tap2) + texture2D(_MainTex, tap3)) * 0.25;
				}
				#endif
				""
			}
		}
	}
}
Fallback Off
}";
    }

    internal static string ShaderText
    {
        get { return shaderText; }
    }

    protected static Material material
    {
        get
        {
            if (sharedMaterial == null)
            {
                sharedMaterial = new Material(shaderText);
                sharedMaterial.hideFlags = HideFlags.HideAndDontSave;
                sharedMaterial.shader.hideFlags = HideFlags.HideAndDontSave;
            }
            return sharedMaterial;
        }
    }

    void OnDisable()
    {
        if (sharedMaterial)
        {
            DestroyImmediate(sharedMaterial.shader);
            DestroyImmediate(sharedMaterial);
        }
    }

    void Start()
    {
        if (!SystemInfo.supportsImageEffects)
        {
            enabled = false;
            return;
        }
        if (!material.shader.isSupported)
            enabled = false;
    }

    public void DownsampleQuarter(RenderTexture source, RenderTexture destination)
    {
        Graphics.BlitMultiTap(source, destination, material,
                              new Vector2[] { new Vector2(-1f, -1f), new Vector2(-1f, 1f),
                                              new Vector2(1f, 1f), new Vector2(1f, -1f) });
    }

    public void BlurStep(RenderTexture source, RenderTexture destination, int iteration)
    {
        float o = 0.5f + iteration * spread;
        Graphics.BlitMultiTap(source, destination, material,
                              new Vector2[] { new Vector2(-o, -o), new Vector2(-o, o),
                                              new Vector2(o, o), new Vector2(o, -o) });
    }

    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        int width = source.width / 4;
        int height = source.height / 4;
        RenderTexture a = RenderTexture.GetTemporary(width, height, 0);
        RenderTexture b = RenderTexture.GetTemporary(width, height, 0);
        try
        {
            DownsampleQuarter(source, a);
            bool inA = true;
            for (int i = 0; i < iterations; i++)
            {
                if (inA)
                    BlurStep(a, b, i);
                else
                    BlurStep(b, a, i);
                inA = !inA;
            }
            Graphics.Blit(inA ? a : b, destination);
        }
        finally
        {
            RenderTexture.ReleaseTemporary(a);
            RenderTexture.ReleaseTemporary(b);
        }
    }
}

// The quarter-size blur over the picture: rgb = mix(c.rgb, blur.rgb, s)
// with s = _AddStrength where the blur's luminance is at least _BrightCut,
// else 0; a = c.a.
Shader "Velto/ImageEffects/BlurComposite" {
Properties {
	_MainTex ("Base (RGB)", 2D) = "white" {}
	_BlurredTex ("Blurred", 2D) = "black" {}
	_AddStrength ("Strength", Float) = 0.5
	_BrightCut ("Cutoff", Float) = 0
}
SubShader {
	Pass {
		ZTest Always Cull Off ZWrite Off
		Fog { Mode Off }
		Program "vp" {
			SubProgram "gles " {
				"!!GLES
				#ifdef VERTEX
				attribute vec4 _glesVertex;
				attribute vec4 _glesMultiTexCoord0;
				uniform mat4 glstate_matrix_mvp;
				varying highp vec2 uv;
				void main() { gl_Position = glstate_matrix_mvp * _glesVertex; uv = _glesMultiTexCoord0.xy; }
				#endif
				#ifdef FRAGMENT
				uniform sampler2D _MainTex;
				uniform sampler2D _BlurredTex;
				uniform mediump float _AddStrength;
				uniform mediump float _BrightCut;
				varying highp vec2 uv;
				void main() {
					mediump vec4 c = texture2D(_MainTex, uv);
					mediump vec3 blur = texture2D(_BlurredTex, uv).rgb;
					mediump float s = _AddStrength * step(_BrightCut, dot(blur, vec3(0.299, 0.587, 0.114)));
					gl_FragColor = vec4(mix(c.rgb, blur, s), c.a);
				}
				#endif
				"
			}
		}
	}
}
Fallback Off
}

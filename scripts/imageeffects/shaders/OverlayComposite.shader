// The soft glow's composite, per channel with p the picture and b the blur:
// base = mix(p, b, _Strength); overlay = p < 0.5 ? 2 p b : 1 - 2 (1 - p) (1 - b);
// rgb = mix(base, overlay, _OverlayAmount); a = p.a.
Shader "Velto/ImageEffects/OverlayComposite" {
Properties {
	_MainTex ("Base (RGB)", 2D) = "white" {}
	_BlurredTex ("Blurred", 2D) = "black" {}
	_Strength ("Strength", Float) = 0.375
	_OverlayAmount ("Overlay amount", Float) = 0.1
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
				uniform mediump float _Strength;
				uniform mediump float _OverlayAmount;
				varying highp vec2 uv;
				void main() {
					mediump vec4 p = texture2D(_MainTex, uv);
					mediump vec3 b = texture2D(_BlurredTex, uv).rgb;
					mediump vec3 base = mix(p.rgb, b, _Strength);
					mediump vec3 overlay = mix(2.0 * p.rgb * b, 1.0 - 2.0 * (1.0 - p.rgb) * (1.0 - b), step(0.5, p.rgb));
					gl_FragColor = vec4(mix(base, overlay, _OverlayAmount), p.a);
				}
				#endif
				"
			}
		}
	}
}
Fallback Off
}

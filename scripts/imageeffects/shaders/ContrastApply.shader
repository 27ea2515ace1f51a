// Contrast adaptation, last step: the adapted luminance a (_AdaptTex) becomes
// mid-grey and the contrast around it is doubled: rgb = 0.5 + (src - a) * 2.
Shader "Velto/ImageEffects/ContrastApply" {
Properties {
	_MainTex ("Base (RGB)", 2D) = "white" {}
	_AdaptTex ("Adapted value", 2D) = "grey" {}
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
				precision mediump float;
				uniform sampler2D _MainTex;
				uniform sampler2D _AdaptTex;
				varying highp vec2 uv;
				void main() {
					lowp vec4 source = texture2D(_MainTex, uv);
					mediump float adapted = texture2D(_AdaptTex, vec2(0.5, 0.5)).r;
					gl_FragColor = vec4(clamp(0.5 + (source.rgb - adapted) * 2.0, 0.0, 1.0), source.a);
				}
				#endif
				"
			}
		}
	}
}
Fallback Off
}

// Adds the image onto what the target holds (Blend One One), scaled by
// _AddStrength.
Shader "Velto/ImageEffects/GlowAdd" {
Properties {
	_MainTex ("Base (RGB)", 2D) = "white" {}
	_AddStrength ("Strength", Float) = 1
}
SubShader {
	Pass {
		ZTest Always Cull Off ZWrite Off
		Fog { Mode Off }
		Blend One One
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
				uniform mediump float _AddStrength;
				varying highp vec2 uv;
				void main() {
					gl_FragColor = texture2D(_MainTex, uv) * _AddStrength;
				}
				#endif
				"
			}
		}
	}
}
Fallback Off
}

// MultiModeEffect, mode 1: sharpened: 5 c minus the four texel neighbours,
// clamped; alpha is kept.
Shader "Velto/ImageEffects/MultiModeSharpen" {
Properties {
	_MainTex ("Base (RGB)", 2D) = "white" {}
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
				uniform highp vec4 _MainTex_TexelSize;
				varying highp vec2 uv;
				void main() {
					vec4 c = texture2D(_MainTex, uv);
					highp vec2 dx = vec2(_MainTex_TexelSize.x, 0.0);
					highp vec2 dy = vec2(0.0, _MainTex_TexelSize.y);
					vec3 around = texture2D(_MainTex, uv - dx).rgb + texture2D(_MainTex, uv + dx).rgb +
					              texture2D(_MainTex, uv - dy).rgb + texture2D(_MainTex, uv + dy).rgb;
					gl_FragColor = vec4(clamp(c.rgb * 5.0 - around, 0.0, 1.0), c.a);
				}
				#endif
				"
			}
		}
	}
}
Fallback Off
}

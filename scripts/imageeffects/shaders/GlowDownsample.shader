// Glow, first step: the source times the material colour (the tint, its alpha
// quartered by the script).
Shader "Velto/ImageEffects/GlowDownsample" {
Properties {
	_MainTex ("Base (RGB)", 2D) = "white" {}
	_Color ("Tint", Color) = (1, 1, 1, 1)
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
				uniform lowp vec4 _Color;
				varying highp vec2 uv;
				void main() { gl_FragColor = texture2D(_MainTex, uv) * _Color; }
				#endif
				"
			}
		}
	}
}
Fallback Off
}

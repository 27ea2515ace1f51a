// MultiModeEffect, mode 2: the negative, 1 - rgb; alpha is kept.
Shader "Velto/ImageEffects/MultiModeInvert" {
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
				varying highp vec2 uv;
				void main() {
					vec4 c = texture2D(_MainTex, uv);
					gl_FragColor = vec4(1.0 - c.rgb, c.a);
				}
				#endif
				"
			}
		}
	}
}
Fallback Off
}

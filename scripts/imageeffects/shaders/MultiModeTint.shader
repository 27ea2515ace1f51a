// MultiModeEffect, mode 0: a warm tint of the luminance
// (l = 0.299 r + 0.587 g + 0.114 b): clamp(l * (1.1, 1.0, 0.8)); alpha is
// kept.
Shader "Velto/ImageEffects/MultiModeTint" {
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
					float l = dot(c.rgb, vec3(0.299, 0.587, 0.114));
					gl_FragColor = vec4(clamp(l * vec3(1.1, 1.0, 0.8), 0.0, 1.0), c.a);
				}
				#endif
				"
			}
		}
	}
}
Fallback Off
}

// Contrast adaptation, first step: the image's luminance
// (0.299 r + 0.587 g + 0.114 b) in every channel.
Shader "Velto/ImageEffects/ContrastLuminance" {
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
				void main() { gl_FragColor = vec4(dot(texture2D(_MainTex, uv).rgb, vec3(0.299, 0.587, 0.114))); }
				#endif
				"
			}
		}
	}
}
Fallback Off
}

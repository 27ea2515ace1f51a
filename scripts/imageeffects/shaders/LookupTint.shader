// LookupTintPass: the image recoloured through a ramp texture indexed by
// luminance (0.299 r + 0.587 g + 0.114 b); alpha is kept.
Shader "Velto/ImageEffects/LookupTint" {
Properties {
	_MainTex ("Base (RGB)", 2D) = "white" {}
	_RampTex ("Ramp (RGB)", 2D) = "grey" {}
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
				uniform sampler2D _RampTex;
				varying highp vec2 uv;
				void main() {
					vec4 c = texture2D(_MainTex, uv);
					float luminance = dot(c.rgb, vec3(0.299, 0.587, 0.114));
					gl_FragColor = vec4(texture2D(_RampTex, vec2(luminance, 0.5)).rgb, c.a);
				}
				#endif
				"
			}
		}
	}
}
Fallback Off
}

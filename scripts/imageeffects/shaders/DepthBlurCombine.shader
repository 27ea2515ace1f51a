// The depth blur's combine: rgb = mix(c.rgb, blur.rgb, _AddStrength x w)
// with w the pre-pass weight (_FullTex alpha); a = c.a.
Shader "Velto/ImageEffects/DepthBlurCombine" {
Properties {
	_MainTex ("Base (RGB)", 2D) = "white" {}
	_FullTex ("Picture with weights", 2D) = "black" {}
	_BlurredTex ("Blurred", 2D) = "black" {}
	_AddStrength ("Strength", Float) = 0.5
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
				uniform sampler2D _FullTex;
				uniform sampler2D _BlurredTex;
				uniform mediump float _AddStrength;
				varying highp vec2 uv;
				void main() {
					mediump vec4 c = texture2D(_MainTex, uv);
					mediump float w = texture2D(_FullTex, uv).a;
					gl_FragColor = vec4(mix(c.rgb, texture2D(_BlurredTex, uv).rgb, _AddStrength * w), c.a);
				}
				#endif
				"
			}
		}
	}
}
Fallback Off
}

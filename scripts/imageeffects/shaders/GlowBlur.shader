// Glow, blur step (a four-tap multi-tap blit): the sum of the four taps times
// the material colour's alpha, so an alpha of 0.25 averages them and more
// brightens the glow with each step.
Shader "Velto/ImageEffects/GlowBlur" {
Properties {
	_MainTex ("Base (RGB)", 2D) = "white" {}
	_Color ("Blur weight (A)", Color) = (1, 1, 1, 0.25)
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
				attribute vec4 _glesMultiTexCoord1;
				attribute vec4 _glesMultiTexCoord2;
				attribute vec4 _glesMultiTexCoord3;
				uniform mat4 glstate_matrix_mvp;
				varying highp vec2 tap0;
				varying highp vec2 tap1;
				varying highp vec2 tap2;
				varying highp vec2 tap3;
				void main() {
					gl_Position = glstate_matrix_mvp * _glesVertex;
					tap0 = _glesMultiTexCoord0.xy;
					tap1 = _glesMultiTexCoord1.xy;
					tap2 = _glesMultiTexCoord2.xy;
					tap3 = _glesMultiTexCoord3.xy;
				}
				#endif
				#ifdef FRAGMENT
				precision mediump float;
				uniform sampler2D _MainTex;
				uniform lowp vec4 _Color;
				varying highp vec2 tap0;
				varying highp vec2 tap1;
				varying highp vec2 tap2;
				varying highp vec2 tap3;
				void main() {
					mediump vec4 sum = texture2D(_MainTex, tap0) + texture2D(_MainTex, tap1)
						+ texture2D(_MainTex, tap2) + texture2D(_MainTex, tap3);
					gl_FragColor = sum * _Color.a;
				}
				#endif
				"
			}
		}
	}
}
Fallback Off
}

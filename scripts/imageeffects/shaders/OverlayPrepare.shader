// The soft glow's first and last steps:
//   pass 0 prepare: one bilinear tap at each texel centre (half size: the
//          mean of the 2 x 2 texels beneath it)
//   pass 1 finish: rgb = mix(c, c c (3 - 2 c), _FinishAmount) (a contrast
//          curve through 0, 0.5 and 1); a = c.a
Shader "Velto/ImageEffects/OverlayPrepare" {
Properties {
	_MainTex ("Base (RGB)", 2D) = "white" {}
	_FinishAmount ("Finish amount", Float) = 0.2
}
SubShader {
	// 0: prepare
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
				varying highp vec2 uv;
				void main() {
					gl_FragColor = texture2D(_MainTex, uv);
				}
				#endif
				"
			}
		}
	}
	// 1: finish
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
				uniform mediump float _FinishAmount;
				varying highp vec2 uv;
				void main() {
					mediump vec4 c = texture2D(_MainTex, uv);
					gl_FragColor = vec4(mix(c.rgb, c.rgb * c.rgb * (3.0 - 2.0 * c.rgb), _FinishAmount), c.a);
				}
				#endif
				"
			}
		}
	}
}
Fallback Off
}

// Anamorphic streaks, pass by pass:
//   0 copy
//   1 stretch: five taps along x, _BlurOffsets.x x _Stretch apart, weights
//     1 4 6 4 1 / 16
//   2 threshold: rgb = max(c.rgb - t, 0) x 1 / (1 - t), _BrightCut = (t, 1 / (1 - t))
//   3 tint: rgb = luminance(c) x _FlareTint.rgb
Shader "Velto/ImageEffects/AnamorphicFlare" {
Properties {
	_MainTex ("Base (RGB)", 2D) = "white" {}
	_BlurOffsets ("Blur offsets", Vector) = (0,0,0,0)
	_Stretch ("Stretch", Float) = 1
	_BrightCut ("Threshold, 1 / (1 - threshold)", Vector) = (0.5,2,0,0)
	_FlareTint ("Tint", Vector) = (1,1,1,1)
}
SubShader {
	// 0: copy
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
	// 1: horizontal stretch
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
				uniform highp vec4 _BlurOffsets;
				uniform highp float _Stretch;
				varying highp vec2 uv;
				void main() {
					highp vec2 o = vec2(_BlurOffsets.x * _Stretch, 0.0);
					gl_FragColor = texture2D(_MainTex, uv) * 0.375
						+ (texture2D(_MainTex, uv + o) + texture2D(_MainTex, uv - o)) * 0.25
						+ (texture2D(_MainTex, uv + 2.0 * o) + texture2D(_MainTex, uv - 2.0 * o)) * 0.0625;
				}
				#endif
				"
			}
		}
	}
	// 2: threshold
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
				uniform highp vec4 _BrightCut;
				varying highp vec2 uv;
				void main() {
					mediump vec4 c = texture2D(_MainTex, uv);
					gl_FragColor = vec4(max(c.rgb - _BrightCut.x, 0.0) * _BrightCut.y, c.a);
				}
				#endif
				"
			}
		}
	}
	// 3: tint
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
				uniform mediump vec4 _FlareTint;
				varying highp vec2 uv;
				void main() {
					mediump vec4 c = texture2D(_MainTex, uv);
					gl_FragColor = vec4(dot(c.rgb, vec3(0.299, 0.587, 0.114)) * _FlareTint.rgb, c.a);
				}
				#endif
				"
			}
		}
	}
}
Fallback Off
}

// The depth of field's blurs: five taps along _BlurOffsets. The passes are
// listed at each.
Shader "Velto/ImageEffects/DepthOfFieldBlur" {
Properties {
	_MainTex ("Base (RGB)", 2D) = "black" {}
	_LowTex ("Low", 2D) = "black" {}
	_MediumTex ("Medium", 2D) = "black" {}
	_FrontSourceTex ("Foreground source", 2D) = "black" {}
	_BlurOffsets ("Blur offsets", Vector) = (0,0,0,0)
}
SubShader {
	// 0: background blur along _BlurOffsets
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
				void main() {
					gl_Position = glstate_matrix_mvp * _glesVertex;
					uv = _glesMultiTexCoord0.xy;
				}
				#endif
				#ifdef FRAGMENT
				varying highp vec2 uv;
				uniform sampler2D _MainTex;
				uniform highp vec4 _BlurOffsets;
				void main() {
					highp vec2 o = _BlurOffsets.xy;
					gl_FragColor = texture2D(_MainTex, uv) * 0.4
						+ (texture2D(_MainTex, uv + o) + texture2D(_MainTex, uv - o)) * 0.2
						+ (texture2D(_MainTex, uv + 2.0 * o) + texture2D(_MainTex, uv - 2.0 * o)) * 0.1;
				}
				#endif
				"
			}
		}
	}
	// 1: foreground blur; the amount never shrinks below the unblurred one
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
				void main() {
					gl_Position = glstate_matrix_mvp * _glesVertex;
					uv = _glesMultiTexCoord0.xy;
				}
				#endif
				#ifdef FRAGMENT
				varying highp vec2 uv;
				uniform sampler2D _MainTex;
				uniform highp vec4 _BlurOffsets;
				uniform sampler2D _FrontSourceTex;
				void main() {
					highp vec2 o = _BlurOffsets.xy;
					lowp vec4 blurred = texture2D(_MainTex, uv) * 0.4
						+ (texture2D(_MainTex, uv + o) + texture2D(_MainTex, uv - o)) * 0.2
						+ (texture2D(_MainTex, uv + 2.0 * o) + texture2D(_MainTex, uv - 2.0 * o)) * 0.1;
					gl_FragColor = vec4(blurred.rgb, max(blurred.a, texture2D(_FrontSourceTex, uv).a));
				}
				#endif
				"
			}
		}
	}
	// 2: the first foreground blur, as 1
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
				void main() {
					gl_Position = glstate_matrix_mvp * _glesVertex;
					uv = _glesMultiTexCoord0.xy;
				}
				#endif
				#ifdef FRAGMENT
				varying highp vec2 uv;
				uniform sampler2D _MainTex;
				uniform highp vec4 _BlurOffsets;
				uniform sampler2D _FrontSourceTex;
				void main() {
					highp vec2 o = _BlurOffsets.xy;
					lowp vec4 blurred = texture2D(_MainTex, uv) * 0.4
						+ (texture2D(_MainTex, uv + o) + texture2D(_MainTex, uv - o)) * 0.2
						+ (texture2D(_MainTex, uv + 2.0 * o) + texture2D(_MainTex, uv - 2.0 * o)) * 0.1;
					gl_FragColor = vec4(blurred.rgb, max(blurred.a, texture2D(_FrontSourceTex, uv).a));
				}
				#endif
				"
			}
		}
	}
	// 3: the final defocus: the medium picture towards the low one by its amount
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
				void main() {
					gl_Position = glstate_matrix_mvp * _glesVertex;
					uv = _glesMultiTexCoord0.xy;
				}
				#endif
				#ifdef FRAGMENT
				varying highp vec2 uv;
				uniform sampler2D _LowTex;
				uniform sampler2D _MediumTex;
				void main() {
					lowp vec4 medium = texture2D(_MediumTex, uv);
					gl_FragColor = vec4(mix(medium.rgb, texture2D(_LowTex, uv).rgb, medium.a), medium.a);
				}
				#endif
				"
			}
		}
	}
	// 4: medium blur along _BlurOffsets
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
				void main() {
					gl_Position = glstate_matrix_mvp * _glesVertex;
					uv = _glesMultiTexCoord0.xy;
				}
				#endif
				#ifdef FRAGMENT
				varying highp vec2 uv;
				uniform sampler2D _MainTex;
				uniform highp vec4 _BlurOffsets;
				void main() {
					highp vec2 o = _BlurOffsets.xy;
					gl_FragColor = texture2D(_MainTex, uv) * 0.4
						+ (texture2D(_MainTex, uv + o) + texture2D(_MainTex, uv - o)) * 0.2
						+ (texture2D(_MainTex, uv + 2.0 * o) + texture2D(_MainTex, uv - 2.0 * o)) * 0.1;
				}
				#endif
				"
			}
		}
	}
}
Fallback Off
}

// MultiModeEffect, mode 5: pass 0 the luminance as grey
// (0.299 r + 0.587 g + 0.114 b); from that grey image, pass 1 a relief,
// 0.5 + 2 (g(uv + texel) - g(uv - texel)), and pass 2 the outlines,
// 2 |g(uv + texel) - g(uv - texel)|.
Shader "Velto/ImageEffects/MultiModeRelief" {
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
					gl_FragColor = vec4(vec3(dot(c.rgb, vec3(0.299, 0.587, 0.114))), c.a);
				}
				#endif
				"
			}
		}
	}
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
				uniform highp vec4 _MainTex_TexelSize;
				varying highp vec2 uv;
				void main() {
					highp vec2 texel = _MainTex_TexelSize.xy;
					float rise = texture2D(_MainTex, uv + texel).r - texture2D(_MainTex, uv - texel).r;
					gl_FragColor = vec4(vec3(clamp(0.5 + rise * 2.0, 0.0, 1.0)), 1.0);
				}
				#endif
				"
			}
		}
	}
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
				uniform highp vec4 _MainTex_TexelSize;
				varying highp vec2 uv;
				void main() {
					highp vec2 texel = _MainTex_TexelSize.xy;
					float rise = texture2D(_MainTex, uv + texel).r - texture2D(_MainTex, uv - texel).r;
					gl_FragColor = vec4(vec3(clamp(abs(rise) * 2.0, 0.0, 1.0)), 1.0);
				}
				#endif
				"
			}
		}
	}
}
Fallback Off
}

// MultiModeEffect, mode 3: _LineCount lines across the picture, the second
// half of each darkened by _LineStrength: rgb * (1 - strength *
// step(0.5, fract(coordinate * count))); pass 0 horizontal lines (v), pass 1
// vertical lines (u); alpha is kept.
Shader "Velto/ImageEffects/MultiModeLines" {
Properties {
	_MainTex ("Base (RGB)", 2D) = "white" {}
	_LineStrength ("Line strength", Float) = 0.2
	_LineCount ("Line count", Float) = 18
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
				uniform float _LineStrength;
				uniform highp float _LineCount;
				varying highp vec2 uv;
				void main() {
					vec4 c = texture2D(_MainTex, uv);
					float dark = step(0.5, fract(uv.y * _LineCount));
					gl_FragColor = vec4(c.rgb * (1.0 - _LineStrength * dark), c.a);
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
				uniform float _LineStrength;
				uniform highp float _LineCount;
				varying highp vec2 uv;
				void main() {
					vec4 c = texture2D(_MainTex, uv);
					float dark = step(0.5, fract(uv.x * _LineCount));
					gl_FragColor = vec4(c.rgb * (1.0 - _LineStrength * dark), c.a);
				}
				#endif
				"
			}
		}
	}
}
Fallback Off
}

// The bloom's last step and its downsampling. b = bloom (_MainTex) x
// _Strength, p = the picture (_PictureTex):
//   pass 0 screen blend: rgb = 1 - (1 - p) (1 - b), a = p.a
//   pass 1 add:          rgb = p + b, a = p.a
//   pass 2 downsample:   one bilinear tap at each texel centre (the mean of
//                        the 2 x 2 texels beneath it at half size)
Shader "Velto/ImageEffects/GlowScreenBlend" {
Properties {
	_MainTex ("Base (RGB)", 2D) = "white" {}
	_PictureTex ("Picture", 2D) = "black" {}
	_Strength ("Strength", Float) = 1
}
SubShader {
	// 0: screen blend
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
				uniform sampler2D _PictureTex;
				uniform mediump float _Strength;
				varying highp vec2 uv;
				void main() {
					mediump vec4 p = texture2D(_PictureTex, uv);
					mediump vec3 b = clamp(texture2D(_MainTex, uv).rgb * _Strength, 0.0, 1.0);
					gl_FragColor = vec4(1.0 - (1.0 - p.rgb) * (1.0 - b), p.a);
				}
				#endif
				"
			}
		}
	}
	// 1: add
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
				uniform sampler2D _PictureTex;
				uniform mediump float _Strength;
				varying highp vec2 uv;
				void main() {
					mediump vec4 p = texture2D(_PictureTex, uv);
					gl_FragColor = vec4(p.rgb + texture2D(_MainTex, uv).rgb * _Strength, p.a);
				}
				#endif
				"
			}
		}
	}
	// 2: downsample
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
}
Fallback Off
}

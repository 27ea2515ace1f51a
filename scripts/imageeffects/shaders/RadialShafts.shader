// Light shafts from a screen position. Passes:
//   0 composite: screen blend of the tinted shafts over the picture,
//     1 - (1 - picture) * (1 - clamp(shafts * _ShaftTint));
//   1 radial blur: six taps from the pixel towards _LightScreenPos, spaced by
//     _RadialStep.xy of the way;
//   2 mask from depth: 1 where the depth texture is at the far plane (sky),
//     else the picture's luminance times _OpenSkyWeight;
//   3 mask from a skybox render (_SkyTex): 1 where the picture matches it,
//     else the same luminance weight;
//   4 composite: the tinted shafts added to the picture.
// Both masks fade smoothly (smoothstep) to 0 at _LightScreenPos.w
// (aspect-corrected screen distance) from the light.
Shader "Velto/ImageEffects/RadialShafts" {
Properties {
	_MainTex ("Base (RGB)", 2D) = "black" {}
	_PictureTex ("Shafts", 2D) = "black" {}
	_SkyTex ("Skybox render", 2D) = "black" {}
	_RadialStep ("Blur step", Vector) = (0,0,0,0)
	_LightScreenPos ("Light on screen, radius limit", Vector) = (0,0,0,0)
	_OpenSkyWeight ("Weight off the sky", Float) = 0
	_ShaftTint ("Shaft colour", Color) = (0,0,0,1)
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
				void main() {
					gl_Position = glstate_matrix_mvp * _glesVertex;
					uv = _glesMultiTexCoord0.xy;
				}
				#endif
				#ifdef FRAGMENT
				varying highp vec2 uv;
				uniform sampler2D _MainTex;
				uniform sampler2D _PictureTex;
				uniform lowp vec4 _ShaftTint;
				void main() {
					lowp vec4 shafts = clamp(texture2D(_PictureTex, uv) * _ShaftTint, 0.0, 1.0);
					lowp vec4 picture = texture2D(_MainTex, uv);
					gl_FragColor = 1.0 - (1.0 - picture) * (1.0 - shafts);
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
				void main() {
					gl_Position = glstate_matrix_mvp * _glesVertex;
					uv = _glesMultiTexCoord0.xy;
				}
				#endif
				#ifdef FRAGMENT
				varying highp vec2 uv;
				uniform sampler2D _MainTex;
				uniform highp vec4 _RadialStep;
				uniform highp vec4 _LightScreenPos;
				void main() {
					highp vec2 stride = (_LightScreenPos.xy - uv) * _RadialStep.xy;
					lowp vec4 sum = vec4(0.0);
					for (int i = 0; i < 6; i++)
						sum += texture2D(_MainTex, uv + stride * float(i));
					gl_FragColor = sum / 6.0;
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
				void main() {
					gl_Position = glstate_matrix_mvp * _glesVertex;
					uv = _glesMultiTexCoord0.xy;
				}
				#endif
				#ifdef FRAGMENT
				varying highp vec2 uv;
				uniform sampler2D _MainTex;
				uniform highp sampler2D _CameraDepthTexture;
				uniform highp vec4 _LightScreenPos;
				uniform highp vec4 _ScreenParams;
				uniform highp float _OpenSkyWeight;
				uniform highp vec4 _ZBufferParams;
				highp vec3 DecodeViewNormal(highp vec4 enc) {
					highp vec2 xy = enc.xy * 2.0 - 1.0;
					return vec3(xy, sqrt(max(1.0 - dot(xy, xy), 0.0)));
				}
				highp float DecodeLinearDepth(highp vec4 enc) { return dot(enc.zw, vec2(1.0, 1.0 / 255.0)); }
				highp float LinearDepthFromBuffer(highp float z) { return 1.0 / (_ZBufferParams.x * z + _ZBufferParams.y); }
				void main() {
					highp float depth = LinearDepthFromBuffer(texture2D(_CameraDepthTexture, uv).r);
					lowp vec3 picture = texture2D(_MainTex, uv).rgb;
					highp float open = depth > 0.99 ? 1.0 : dot(picture, vec3(0.22, 0.707, 0.071)) * _OpenSkyWeight;
					highp vec2 away = (_LightScreenPos.xy - uv) * vec2(_ScreenParams.x / _ScreenParams.y, 1.0);
					highp float reach = 1.0 - smoothstep(0.0, _LightScreenPos.w, length(away));
					gl_FragColor = vec4(open * reach);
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
				void main() {
					gl_Position = glstate_matrix_mvp * _glesVertex;
					uv = _glesMultiTexCoord0.xy;
				}
				#endif
				#ifdef FRAGMENT
				varying highp vec2 uv;
				uniform sampler2D _MainTex;
				uniform sampler2D _SkyTex;
				uniform highp vec4 _LightScreenPos;
				uniform highp vec4 _ScreenParams;
				uniform highp float _OpenSkyWeight;
				void main() {
					lowp vec3 picture = texture2D(_MainTex, uv).rgb;
					lowp vec3 sky = texture2D(_SkyTex, uv).rgb;
					highp float skyLike = 1.0 - clamp(dot(abs(picture - sky), vec3(1.0)) * 4.0, 0.0, 1.0);
					highp float open = max(skyLike, dot(picture, vec3(0.22, 0.707, 0.071)) * _OpenSkyWeight);
					highp vec2 away = (_LightScreenPos.xy - uv) * vec2(_ScreenParams.x / _ScreenParams.y, 1.0);
					highp float reach = 1.0 - smoothstep(0.0, _LightScreenPos.w, length(away));
					gl_FragColor = vec4(open * reach);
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
				void main() {
					gl_Position = glstate_matrix_mvp * _glesVertex;
					uv = _glesMultiTexCoord0.xy;
				}
				#endif
				#ifdef FRAGMENT
				varying highp vec2 uv;
				uniform sampler2D _MainTex;
				uniform sampler2D _PictureTex;
				uniform lowp vec4 _ShaftTint;
				void main() {
					lowp vec4 shafts = texture2D(_PictureTex, uv) * _ShaftTint;
					gl_FragColor = texture2D(_MainTex, uv) + shafts;
				}
				#endif
				"
			}
		}
	}
}
Fallback Off
}

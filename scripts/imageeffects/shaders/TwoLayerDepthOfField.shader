// Two-layer depth of field. _FocusCurve = (start, focal point, end, band)
// in linear depth; a pixel's blur amount grows from 0 at the focal point to 1
// a band away. The passes are listed at each.
Shader "Velto/ImageEffects/TwoLayerDepthOfField" {
Properties {
	_MainTex ("Base (RGB)", 2D) = "black" {}
	_LayerTex ("Layer", 2D) = "black" {}
	_LowBackTex ("Blurred background", 2D) = "black" {}
	_FocusCurve ("Focus curve", Vector) = (0,0,0,0)
	_BlurOffsets ("Blur offsets", Vector) = (0,0,0,0)
}
SubShader {
	// 0: the foreground: the picture with its blur amount in alpha where nearer than the focus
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
				uniform highp vec4 _ZBufferParams;
				highp vec3 DecodeViewNormal(highp vec4 enc) {
					highp vec2 xy = enc.xy * 2.0 - 1.0;
					return vec3(xy, sqrt(max(1.0 - dot(xy, xy), 0.0)));
				}
				highp float DecodeLinearDepth(highp vec4 enc) { return dot(enc.zw, vec2(1.0, 1.0 / 255.0)); }
				highp float LinearDepthFromBuffer(highp float z) { return 1.0 / (_ZBufferParams.x * z + _ZBufferParams.y); }
				uniform sampler2D _MainTex;
				uniform highp sampler2D _CameraDepthTexture;
				uniform highp vec4 _FocusCurve;
				highp float Depth01() { return LinearDepthFromBuffer(texture2D(_CameraDepthTexture, uv).r); }
				// 0 in focus .. 1 fully blurred, by the distance from the focal point.
				highp float BlurAmount(highp float d) { return clamp(abs(d - _FocusCurve.y) / max(_FocusCurve.w, 0.0001), 0.0, 1.0); }
				void main() {
					highp float d = Depth01();
					gl_FragColor = vec4(texture2D(_MainTex, uv).rgb, d < _FocusCurve.y ? BlurAmount(d) : 0.0);
				}
				#endif
				"
			}
		}
	}
	// 1: composite: the picture towards the blurred background by the amount in the layer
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
				uniform sampler2D _LayerTex;
				uniform sampler2D _LowBackTex;
				void main() {
					lowp vec4 picture = texture2D(_MainTex, uv);
					gl_FragColor = vec4(mix(picture.rgb, texture2D(_LowBackTex, uv).rgb, texture2D(_LayerTex, uv).a), picture.a);
				}
				#endif
				"
			}
		}
	}
	// 2: unused copy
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
				void main() {
					gl_FragColor = texture2D(_MainTex, uv);
				}
				#endif
				"
			}
		}
	}
	// 3: foreground blur along _BlurOffsets, alpha too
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
	// 4: shows the blur amount in red over the dimmed picture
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
				uniform sampler2D _LayerTex;
				void main() {
					lowp vec4 picture = texture2D(_MainTex, uv);
					gl_FragColor = vec4(mix(picture.rgb * 0.5, vec3(1.0, 0.0, 0.0), texture2D(_LayerTex, uv).a), picture.a);
				}
				#endif
				"
			}
		}
	}
	// 5: the blur amount of the background, or of the blurred foreground layer over it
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
				uniform highp vec4 _ZBufferParams;
				highp vec3 DecodeViewNormal(highp vec4 enc) {
					highp vec2 xy = enc.xy * 2.0 - 1.0;
					return vec3(xy, sqrt(max(1.0 - dot(xy, xy), 0.0)));
				}
				highp float DecodeLinearDepth(highp vec4 enc) { return dot(enc.zw, vec2(1.0, 1.0 / 255.0)); }
				highp float LinearDepthFromBuffer(highp float z) { return 1.0 / (_ZBufferParams.x * z + _ZBufferParams.y); }
				uniform sampler2D _MainTex;
				uniform sampler2D _LayerTex;
				uniform highp sampler2D _CameraDepthTexture;
				uniform highp vec4 _FocusCurve;
				highp float Depth01() { return LinearDepthFromBuffer(texture2D(_CameraDepthTexture, uv).r); }
				// 0 in focus .. 1 fully blurred, by the distance from the focal point.
				highp float BlurAmount(highp float d) { return clamp(abs(d - _FocusCurve.y) / max(_FocusCurve.w, 0.0001), 0.0, 1.0); }
				void main() {
					highp float d = Depth01();
					highp float back = d > _FocusCurve.y ? BlurAmount(d) : 0.0;
					gl_FragColor = vec4(texture2D(_MainTex, uv).rgb, max(back, texture2D(_LayerTex, uv).a));
				}
				#endif
				"
			}
		}
	}
	// 6: background blur along _BlurOffsets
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
	// 7: the blurred foreground, its amount grown to cover the sharp one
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
				uniform sampler2D _LayerTex;
				void main() {
					lowp vec4 blurred = texture2D(_MainTex, uv);
					gl_FragColor = vec4(blurred.rgb, max(blurred.a, texture2D(_LayerTex, uv).a));
				}
				#endif
				"
			}
		}
	}
}
Fallback Off
}

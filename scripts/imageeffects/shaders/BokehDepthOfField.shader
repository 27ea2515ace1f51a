// Depth of field with bokeh. Alpha carries a pixel's blur amount.
// _FocusCurve = (near curve, far curve, half band, focal depth) in linear
// depth. The passes are listed at each.
Shader "Velto/ImageEffects/BokehDepthOfField" {
Properties {
	_MainTex ("Base (RGB)", 2D) = "black" {}
	_BackBlurTex ("Blurred background", 2D) = "black" {}
	_FrontBlurTex ("Blurred foreground", 2D) = "black" {}
	_MediumTex ("Medium", 2D) = "black" {}
	_FrontGrow ("Foreground growth", Float) = 0
	_FocusCurve ("Focus curve", Vector) = (0,0,0,0)
	_InvTargetSize ("1 / target size", Vector) = (0,0,0,0)
	_BrightCut ("Bokeh thresholds", Vector) = (0,0,0,0)
}
SubShader {
	// 0: composite: the picture towards the blurred background by its amount (alpha)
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
				uniform sampler2D _BackBlurTex;
				void main() {
					lowp vec4 picture = texture2D(_MainTex, uv);
					gl_FragColor = vec4(mix(picture.rgb, texture2D(_BackBlurTex, uv).rgb, picture.a), picture.a);
				}
				#endif
				"
			}
		}
	}
	// 1: shows the foreground amount in green over the dimmed picture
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
				uniform sampler2D _FrontBlurTex;
				void main() {
					lowp vec4 picture = texture2D(_MainTex, uv);
					gl_FragColor = vec4(mix(picture.rgb * 0.5, vec3(0.0, 1.0, 0.0), texture2D(_FrontBlurTex, uv).a), 1.0);
				}
				#endif
				"
			}
		}
	}
	// 2: shows the background amount in red over the dimmed picture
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
					lowp vec4 picture = texture2D(_MainTex, uv);
					gl_FragColor = vec4(mix(picture.rgb * 0.5, vec3(1.0, 0.0, 0.0), picture.a), picture.a);
				}
				#endif
				"
			}
		}
	}
	// 3: the picture with its background blur amount in alpha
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
				// Blur amounts behind and in front of the focal band.
				highp float BackAmount(highp float d) { return clamp((d - _FocusCurve.w - _FocusCurve.z) * _FocusCurve.y, 0.0, 1.0); }
				highp float FrontAmount(highp float d) { return clamp((_FocusCurve.w - _FocusCurve.z - d) * _FocusCurve.x, 0.0, 1.0); }
				void main() {
					gl_FragColor = vec4(texture2D(_MainTex, uv).rgb, BackAmount(Depth01()));
				}
				#endif
				"
			}
		}
	}
	// 4: composite: the blurred foreground over the picture by its grown amount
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
				uniform sampler2D _FrontBlurTex;
				void main() {
					lowp vec4 picture = texture2D(_MainTex, uv);
					lowp vec4 front = texture2D(_FrontBlurTex, uv);
					gl_FragColor = vec4(mix(picture.rgb, front.rgb, front.a), 1.0);
				}
				#endif
				"
			}
		}
	}
	// 5: the picture with its foreground blur amount in alpha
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
				uniform highp float _FrontGrow;
				uniform highp sampler2D _CameraDepthTexture;
				uniform highp vec4 _FocusCurve;
				highp float Depth01() { return LinearDepthFromBuffer(texture2D(_CameraDepthTexture, uv).r); }
				// Blur amounts behind and in front of the focal band.
				highp float BackAmount(highp float d) { return clamp((d - _FocusCurve.w - _FocusCurve.z) * _FocusCurve.y, 0.0, 1.0); }
				highp float FrontAmount(highp float d) { return clamp((_FocusCurve.w - _FocusCurve.z - d) * _FocusCurve.x, 0.0, 1.0); }
				void main() {
					gl_FragColor = vec4(texture2D(_MainTex, uv).rgb, clamp(FrontAmount(Depth01()) * _FrontGrow, 0.0, 1.0));
				}
				#endif
				"
			}
		}
	}
	// 6: smooth downsample: four taps around the target texel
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
				uniform highp vec4 _InvTargetSize;
				void main() {
					highp vec2 h = _InvTargetSize.xy * 0.25;
					gl_FragColor = (texture2D(_MainTex, uv + h) + texture2D(_MainTex, uv - h)
						+ texture2D(_MainTex, uv + vec2(h.x, -h.y)) + texture2D(_MainTex, uv - vec2(h.x, -h.y))) * 0.25;
				}
				#endif
				"
			}
		}
	}
	// 7: unused copy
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
	// 8: adds the splatted bokeh
	Pass {
		ZTest Always Cull Off ZWrite Off
		Blend One One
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
	// 9: unused copy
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
	// 10: the low picture without the bright texels that become bokeh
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
				uniform highp vec4 _BrightCut;
				void main() {
					lowp vec4 c = texture2D(_MainTex, uv);
					gl_FragColor = dot(c.rgb, vec3(0.22, 0.707, 0.071)) > _BrightCut.y ? vec4(c.rgb * (1.0 - c.a), c.a) : c;
				}
				#endif
				"
			}
		}
	}
	// 11: bokeh candidates: bright, blurred texels (amount above the contrast cut)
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
				uniform highp vec4 _BrightCut;
				void main() {
					lowp vec4 c = texture2D(_MainTex, uv);
					highp float keep = dot(c.rgb, vec3(0.22, 0.707, 0.071)) > _BrightCut.y && c.a > _BrightCut.x ? 1.0 : 0.0;
					gl_FragColor = c * keep;
				}
				#endif
				"
			}
		}
	}
}
Fallback Off
}

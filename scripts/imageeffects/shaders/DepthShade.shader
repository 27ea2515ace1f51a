// Depth shading (screen-space ambient occlusion) in five passes:
// 0, 1, 2 the occlusion with 4, 8 and 12 samples from the camera's
// depth-and-normals texture (view positions rebuilt from _FarCorner, samples
// turned by the noise texture tiled by _NoiseScale, _Params = (radius,
// minimum depth difference, 1 / attenuation, intensity)): 1 for no occlusion;
// 3 blurs _OcclusionTex along _BlurOffset; 4 multiplies the source by the
// occlusion raised to the intensity.
Shader "Velto/ImageEffects/DepthShade" {
Properties {
	_MainTex ("Base (RGB)", 2D) = "white" {}
	_NoiseTex ("Noise", 2D) = "grey" {}
	_OcclusionTex ("Occlusion", 2D) = "white" {}
	_FarCorner ("Far-plane corner", Vector) = (1, 1, 100, 0)
	_NoiseScale ("Noise scale", Vector) = (1, 1, 0, 0)
	_Params ("Radius, min depth, 1 / attenuation, intensity", Vector) = (0.4, 0.01, 1, 1.5)
	_BlurOffset ("Blur offset", Vector) = (0, 0, 0, 0)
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
				uniform highp sampler2D _CameraDepthNormalsTexture;
				uniform highp vec4 _ZBufferParams;
				highp vec3 DecodeViewNormal(highp vec4 enc) {
					highp vec2 xy = enc.xy * 2.0 - 1.0;
					return vec3(xy, sqrt(max(1.0 - dot(xy, xy), 0.0)));
				}
				highp float DecodeLinearDepth(highp vec4 enc) { return dot(enc.zw, vec2(1.0, 1.0 / 255.0)); }
				highp float LinearDepthFromBuffer(highp float z) { return 1.0 / (_ZBufferParams.x * z + _ZBufferParams.y); }
				uniform sampler2D _NoiseTex;
				uniform highp vec4 _FarCorner;
				uniform highp vec4 _NoiseScale;
				uniform highp vec4 _Params;
				varying highp vec2 uv;
				void main() {
					const int kSamples = 4;
					highp vec3 kernel[kSamples];
					kernel[0] = vec3(0.01305719,0.5872321,-0.119337);
					kernel[1] = vec3(0.3230782,0.02207272,-0.4188725);
					kernel[2] = vec3(-0.310725,-0.191367,0.05613686);
					kernel[3] = vec3(-0.4796457,0.09398766,-0.5802653);
					highp vec4 centre = texture2D(_CameraDepthNormalsTexture, uv);
					highp float depth = DecodeLinearDepth(centre);
					highp vec3 normal = DecodeViewNormal(centre);
					highp vec3 random = texture2D(_NoiseTex, uv * _NoiseScale.xy).rgb * 2.0 - 1.0;
					highp vec3 position = vec3((uv * 2.0 - 1.0) * _FarCorner.xy, -_FarCorner.z) * depth;
					highp float scale = _Params.x / max(depth * _FarCorner.z, 0.0001);
					highp float occlusion = 0.0;
					for (int i = 0; i < kSamples; ++i) {
						highp vec3 ray = reflect(kernel[i], random) * scale;
						ray *= sign(dot(ray, normal));
						highp vec2 at = uv + ray.xy;
						highp float sampleDepth = DecodeLinearDepth(texture2D(_CameraDepthNormalsTexture, at));
						highp float difference = depth - sampleDepth - ray.z * depth;
						if (difference > _Params.y)
							occlusion += pow(1.0 - clamp(difference * 10.0, 0.0, 1.0), _Params.z);
					}
					gl_FragColor = vec4(1.0 - occlusion / float(kSamples));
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
				uniform highp sampler2D _CameraDepthNormalsTexture;
				uniform highp vec4 _ZBufferParams;
				highp vec3 DecodeViewNormal(highp vec4 enc) {
					highp vec2 xy = enc.xy * 2.0 - 1.0;
					return vec3(xy, sqrt(max(1.0 - dot(xy, xy), 0.0)));
				}
				highp float DecodeLinearDepth(highp vec4 enc) { return dot(enc.zw, vec2(1.0, 1.0 / 255.0)); }
				highp float LinearDepthFromBuffer(highp float z) { return 1.0 / (_ZBufferParams.x * z + _ZBufferParams.y); }
				uniform sampler2D _NoiseTex;
				uniform highp vec4 _FarCorner;
				uniform highp vec4 _NoiseScale;
				uniform highp vec4 _Params;
				varying highp vec2 uv;
				void main() {
					const int kSamples = 8;
					highp vec3 kernel[kSamples];
					kernel[0] = vec3(0.01305719,0.5872321,-0.119337);
					kernel[1] = vec3(0.3230782,0.02207272,-0.4188725);
					kernel[2] = vec3(-0.310725,-0.191367,0.05613686);
					kernel[3] = vec3(-0.4796457,0.09398766,-0.5802653);
					kernel[4] = vec3(0.1399992,-0.3357702,0.5596789);
					kernel[5] = vec3(-0.2484578,0.2555322,0.3489439);
					kernel[6] = vec3(0.1871898,-0.702764,-0.2317479);
					kernel[7] = vec3(0.8849149,0.2842076,0.368524);
					highp vec4 centre = texture2D(_CameraDepthNormalsTexture, uv);
					highp float depth = DecodeLinearDepth(centre);
					highp vec3 normal = DecodeViewNormal(centre);
					highp vec3 random = texture2D(_NoiseTex, uv * _NoiseScale.xy).rgb * 2.0 - 1.0;
					highp vec3 position = vec3((uv * 2.0 - 1.0) * _FarCorner.xy, -_FarCorner.z) * depth;
					highp float scale = _Params.x / max(depth * _FarCorner.z, 0.0001);
					highp float occlusion = 0.0;
					for (int i = 0; i < kSamples; ++i) {
						highp vec3 ray = reflect(kernel[i], random) * scale;
						ray *= sign(dot(ray, normal));
						highp vec2 at = uv + ray.xy;
						highp float sampleDepth = DecodeLinearDepth(texture2D(_CameraDepthNormalsTexture, at));
						highp float difference = depth - sampleDepth - ray.z * depth;
						if (difference > _Params.y)
							occlusion += pow(1.0 - clamp(difference * 10.0, 0.0, 1.0), _Params.z);
					}
					gl_FragColor = vec4(1.0 - occlusion / float(kSamples));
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
				uniform highp sampler2D _CameraDepthNormalsTexture;
				uniform highp vec4 _ZBufferParams;
				highp vec3 DecodeViewNormal(highp vec4 enc) {
					highp vec2 xy = enc.xy * 2.0 - 1.0;
					return vec3(xy, sqrt(max(1.0 - dot(xy, xy), 0.0)));
				}
				highp float DecodeLinearDepth(highp vec4 enc) { return dot(enc.zw, vec2(1.0, 1.0 / 255.0)); }
				highp float LinearDepthFromBuffer(highp float z) { return 1.0 / (_ZBufferParams.x * z + _ZBufferParams.y); }
				uniform sampler2D _NoiseTex;
				uniform highp vec4 _FarCorner;
				uniform highp vec4 _NoiseScale;
				uniform highp vec4 _Params;
				varying highp vec2 uv;
				void main() {
					const int kSamples = 12;
					highp vec3 kernel[kSamples];
					kernel[0] = vec3(0.01305719,0.5872321,-0.119337);
					kernel[1] = vec3(0.3230782,0.02207272,-0.4188725);
					kernel[2] = vec3(-0.310725,-0.191367,0.05613686);
					kernel[3] = vec3(-0.4796457,0.09398766,-0.5802653);
					kernel[4] = vec3(0.1399992,-0.3357702,0.5596789);
					kernel[5] = vec3(-0.2484578,0.2555322,0.3489439);
					kernel[6] = vec3(0.1871898,-0.702764,-0.2317479);
					kernel[7] = vec3(0.8849149,0.2842076,0.368524);
					kernel[8] = vec3(0.6653108,0.2847449,-0.5140654);
					kernel[9] = vec3(-0.2818386,-0.1845016,0.4830418);
					kernel[10] = vec3(0.3394577,-0.2908271,-0.7286134);
					kernel[11] = vec3(-0.4063049,0.4564935,0.3041497);
					highp vec4 centre = texture2D(_CameraDepthNormalsTexture, uv);
					highp float depth = DecodeLinearDepth(centre);
					highp vec3 normal = DecodeViewNormal(centre);
					highp vec3 random = texture2D(_NoiseTex, uv * _NoiseScale.xy).rgb * 2.0 - 1.0;
					highp vec3 position = vec3((uv * 2.0 - 1.0) * _FarCorner.xy, -_FarCorner.z) * depth;
					highp float scale = _Params.x / max(depth * _FarCorner.z, 0.0001);
					highp float occlusion = 0.0;
					for (int i = 0; i < kSamples; ++i) {
						highp vec3 ray = reflect(kernel[i], random) * scale;
						ray *= sign(dot(ray, normal));
						highp vec2 at = uv + ray.xy;
						highp float sampleDepth = DecodeLinearDepth(texture2D(_CameraDepthNormalsTexture, at));
						highp float difference = depth - sampleDepth - ray.z * depth;
						if (difference > _Params.y)
							occlusion += pow(1.0 - clamp(difference * 10.0, 0.0, 1.0), _Params.z);
					}
					gl_FragColor = vec4(1.0 - occlusion / float(kSamples));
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
				uniform sampler2D _OcclusionTex;
				uniform highp vec4 _BlurOffset;
				varying highp vec2 uv;
				void main() {
					mediump float sum = texture2D(_OcclusionTex, uv).r * 2.0;
					sum += texture2D(_OcclusionTex, uv + _BlurOffset.xy).r;
					sum += texture2D(_OcclusionTex, uv - _BlurOffset.xy).r;
					sum += texture2D(_OcclusionTex, uv + _BlurOffset.xy * 0.5).r;
					sum += texture2D(_OcclusionTex, uv - _BlurOffset.xy * 0.5).r;
					gl_FragColor = vec4(sum / 6.0);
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
				uniform sampler2D _OcclusionTex;
				uniform highp vec4 _Params;
				varying highp vec2 uv;
				void main() {
					lowp vec4 source = texture2D(_MainTex, uv);
					mediump float occlusion = texture2D(_OcclusionTex, uv).r;
					gl_FragColor = vec4(source.rgb * pow(occlusion, _Params.w), source.a);
				}
				#endif
				"
			}
		}
	}
}
Fallback Off
}

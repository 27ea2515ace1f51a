// NormalsEdgeEffect: black outlines where the camera's depth-and-normals
// texture changes surface. Two diagonal pairs of texels _SampleDistance
// texels from the pixel are compared: a pair lies on one surface when its
// normals' x and y differ by less than 0.1 in sum (scaled by
// _EdgeSensitivity.y) and its linear depths by less than 9% of the first
// (scaled by _EdgeSensitivity.x). Pass 0 keeps the picture between the
// outlines, pass 1 draws them over _EdgeBackground.
Shader "Velto/ImageEffects/NormalsEdge" {
Properties {
	_MainTex ("Base (RGB)", 2D) = "white" {}
	_EdgeSensitivity ("Depth, normal sensitivity", Vector) = (1, 1, 1, 1)
	_SampleDistance ("Sample distance (texels)", Float) = 1
	_EdgeBackground ("Background", Vector) = (1, 1, 1, 1)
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
				uniform sampler2D _MainTex;
				uniform highp vec4 _MainTex_TexelSize;
				uniform highp vec4 _EdgeSensitivity;
				uniform highp float _SampleDistance;
				uniform vec4 _EdgeBackground;
				varying highp vec2 uv;
				// 1 when two depth-and-normals texels lie on one surface, else 0.
				float SameSurface(highp vec4 a, highp vec4 b) {
					highp vec2 normalDifference = abs(DecodeViewNormal(a).xy - DecodeViewNormal(b).xy) * _EdgeSensitivity.y;
					highp float depthA = DecodeLinearDepth(a);
					highp float depthDifference = abs(depthA - DecodeLinearDepth(b)) * _EdgeSensitivity.x;
					return (normalDifference.x + normalDifference.y < 0.1 && depthDifference < 0.09 * depthA) ? 1.0 : 0.0;
				}
				void main() {
					highp vec2 span = _MainTex_TexelSize.xy * _SampleDistance;
					highp vec4 a = texture2D(_CameraDepthNormalsTexture, uv + span);
					highp vec4 b = texture2D(_CameraDepthNormalsTexture, uv - span);
					highp vec4 c = texture2D(_CameraDepthNormalsTexture, uv + vec2(span.x, -span.y));
					highp vec4 d = texture2D(_CameraDepthNormalsTexture, uv + vec2(-span.x, span.y));
					float inside = SameSurface(a, b) * SameSurface(c, d);
					gl_FragColor = texture2D(_MainTex, uv) * inside;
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
				uniform sampler2D _MainTex;
				uniform highp vec4 _MainTex_TexelSize;
				uniform highp vec4 _EdgeSensitivity;
				uniform highp float _SampleDistance;
				uniform vec4 _EdgeBackground;
				varying highp vec2 uv;
				// 1 when two depth-and-normals texels lie on one surface, else 0.
				float SameSurface(highp vec4 a, highp vec4 b) {
					highp vec2 normalDifference = abs(DecodeViewNormal(a).xy - DecodeViewNormal(b).xy) * _EdgeSensitivity.y;
					highp float depthA = DecodeLinearDepth(a);
					highp float depthDifference = abs(depthA - DecodeLinearDepth(b)) * _EdgeSensitivity.x;
					return (normalDifference.x + normalDifference.y < 0.1 && depthDifference < 0.09 * depthA) ? 1.0 : 0.0;
				}
				void main() {
					highp vec2 span = _MainTex_TexelSize.xy * _SampleDistance;
					highp vec4 a = texture2D(_CameraDepthNormalsTexture, uv + span);
					highp vec4 b = texture2D(_CameraDepthNormalsTexture, uv - span);
					highp vec4 c = texture2D(_CameraDepthNormalsTexture, uv + vec2(span.x, -span.y));
					highp vec4 d = texture2D(_CameraDepthNormalsTexture, uv + vec2(-span.x, span.y));
					float inside = SameSurface(a, b) * SameSurface(c, d);
					gl_FragColor = _EdgeBackground * inside;
				}
				#endif
				"
			}
		}
	}
}
Fallback Off
}

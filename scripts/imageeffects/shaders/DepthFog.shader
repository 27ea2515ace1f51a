// Distance and height fog over the camera's picture. The quad's vertex z
// names the row of _CornerRays holding its corner's ray (the rows are read as
// rows: in GLSL m[i] is a column); the quad itself is drawn at a constant
// depth. Per pixel, with the linear depth d of the depth texture:
//   toPixel  = d * ray                       (camera to the pixel, world space)
//   start    = 1 / _FogStartParams.x         (the fog's start distance)
//   height   = exp(-max(y - _FogHeightParams.x, 0) * _FogHeightParams.y)
//   fog      = 1 - exp(-_FogDensity * max(|toPixel| - start, 0) * height)
//   colour   = mix(picture, _FogTint, fog)
// where y is the pixel's world height (camera position + toPixel).
Shader "Velto/ImageEffects/DepthFog" {
Properties {
	_MainTex ("Base (RGB)", 2D) = "black" {}
	_CameraPosWS ("Camera position", Vector) = (0,0,0,0)
	_FogStartParams ("1 / start, range", Vector) = (0,0,0,0)
	_FogHeightParams ("Base height, 1 / fall-off", Vector) = (0,0,0,0)
	_FogDensity ("Density", Float) = 0
	_FogTint ("Fog colour", Color) = (0,0,0,1)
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
				uniform highp mat4 _CornerRays;
				varying highp vec2 uv;
				varying highp vec3 ray;
				void main() {
					highp vec4 row = vec4(equal(vec4(floor(_glesVertex.z + 0.5)), vec4(0.0, 1.0, 2.0, 3.0)));
					ray = (row * _CornerRays).xyz;
					uv = _glesMultiTexCoord0.xy;
					gl_Position = glstate_matrix_mvp * vec4(_glesVertex.xy, 0.1, 1.0);
				}
				#endif
				#ifdef FRAGMENT
				uniform sampler2D _MainTex;
				uniform highp sampler2D _CameraDepthTexture;
				uniform highp vec4 _CameraPosWS;
				uniform highp vec4 _FogStartParams;
				uniform highp vec4 _FogHeightParams;
				uniform highp float _FogDensity;
				uniform lowp vec4 _FogTint;
				varying highp vec2 uv;
				varying highp vec3 ray;
				uniform highp vec4 _ZBufferParams;
				highp vec3 DecodeViewNormal(highp vec4 enc) {
					highp vec2 xy = enc.xy * 2.0 - 1.0;
					return vec3(xy, sqrt(max(1.0 - dot(xy, xy), 0.0)));
				}
				highp float DecodeLinearDepth(highp vec4 enc) { return dot(enc.zw, vec2(1.0, 1.0 / 255.0)); }
				highp float LinearDepthFromBuffer(highp float z) { return 1.0 / (_ZBufferParams.x * z + _ZBufferParams.y); }
				void main() {
					highp vec3 toPixel = LinearDepthFromBuffer(texture2D(_CameraDepthTexture, uv).r) * ray;
					highp float start = 1.0 / _FogStartParams.x;
					highp float y = _CameraPosWS.y + toPixel.y;
					highp float height = exp(-max(y - _FogHeightParams.x, 0.0) * _FogHeightParams.y);
					highp float fog = 1.0 - exp(-_FogDensity * max(length(toPixel) - start, 0.0) * height);
					gl_FragColor = mix(texture2D(_MainTex, uv), _FogTint, fog);
				}
				#endif
				"
			}
		}
	}
}
Fallback Off
}

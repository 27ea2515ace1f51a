// CurvesColourCorrectionEffect, depth-dependent: the near colour from the RGB
// ramp and the far colour from the far RGB ramp (each channel in its row at
// u = (v * 255 + 0.5) / 256), mixed by the depth ramp read at the pixel's
// linear depth (0 at the camera, 1 at the far plane); alpha is kept.
Shader "Velto/ImageEffects/CurvesRampDepth" {
Properties {
	_MainTex ("Base (RGB)", 2D) = "white" {}
	_RgbRampTex ("RGB ramp", 2D) = "grey" {}
	_DepthRampTex ("Depth ramp", 2D) = "black" {}
	_FarRgbRampTex ("Far RGB ramp", 2D) = "grey" {}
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
				uniform highp sampler2D _CameraDepthTexture;
				uniform highp vec4 _ZBufferParams;
				highp vec3 DecodeViewNormal(highp vec4 enc) {
					highp vec2 xy = enc.xy * 2.0 - 1.0;
					return vec3(xy, sqrt(max(1.0 - dot(xy, xy), 0.0)));
				}
				highp float DecodeLinearDepth(highp vec4 enc) { return dot(enc.zw, vec2(1.0, 1.0 / 255.0)); }
				highp float LinearDepthFromBuffer(highp float z) { return 1.0 / (_ZBufferParams.x * z + _ZBufferParams.y); }
				uniform sampler2D _MainTex;
				uniform sampler2D _RgbRampTex;
				uniform sampler2D _DepthRampTex;
				uniform sampler2D _FarRgbRampTex;
				varying highp vec2 uv;
				highp vec2 RampColumn(mediump float v, highp float row) { return vec2((clamp(v, 0.0, 1.0) * 255.0 + 0.5) / 256.0, row); }
				void main() {
					vec4 c = texture2D(_MainTex, uv);
					highp float depth = LinearDepthFromBuffer(texture2D(_CameraDepthTexture, uv).r);
					mediump float blend = texture2D(_DepthRampTex, RampColumn(depth, 0.5)).r;
					vec3 near = vec3(texture2D(_RgbRampTex, RampColumn(c.r, 0.125)).r,
					                 texture2D(_RgbRampTex, RampColumn(c.g, 0.375)).g,
					                 texture2D(_RgbRampTex, RampColumn(c.b, 0.625)).b);
					vec3 far = vec3(texture2D(_FarRgbRampTex, RampColumn(c.r, 0.125)).r,
					                texture2D(_FarRgbRampTex, RampColumn(c.g, 0.375)).g,
					                texture2D(_FarRgbRampTex, RampColumn(c.b, 0.625)).b);
					gl_FragColor = vec4(mix(near, far, blend), c.a);
				}
				#endif
				"
			}
		}
	}
}
Fallback Off
}

// The depth blur's pre-pass: the picture with its blur weight in alpha,
// rgb = c.rgb, a = clamp(linear depth from the camera's depth texture, 0, 1)
// (0 at the camera, 1 at the far plane).
Shader "Velto/ImageEffects/DepthBlurPrepass" {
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
				uniform sampler2D _MainTex;
				uniform highp sampler2D _CameraDepthTexture;
				varying highp vec2 uv;
				uniform highp vec4 _ZBufferParams;
				highp vec3 DecodeViewNormal(highp vec4 enc) {
					highp vec2 xy = enc.xy * 2.0 - 1.0;
					return vec3(xy, sqrt(max(1.0 - dot(xy, xy), 0.0)));
				}
				highp float DecodeLinearDepth(highp vec4 enc) { return dot(enc.zw, vec2(1.0, 1.0 / 255.0)); }
				highp float LinearDepthFromBuffer(highp float z) { return 1.0 / (_ZBufferParams.x * z + _ZBufferParams.y); }
				void main() {
					mediump vec4 c = texture2D(_MainTex, uv);
					gl_FragColor = vec4(c.rgb, clamp(LinearDepthFromBuffer(texture2D(_CameraDepthTexture, uv).r), 0.0, 1.0));
				}
				#endif
				"
			}
		}
	}
}
Fallback Off
}

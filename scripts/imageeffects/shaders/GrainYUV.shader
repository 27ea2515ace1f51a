// Film grain in YUV: as the RGB grain, but the grain's red moves the
// luminance and its green and blue the two colour differences, so the grain
// is coloured; scratches move the luminance only.
Shader "Velto/ImageEffects/GrainYUV" {
Properties {
	_MainTex ("Base (RGB)", 2D) = "white" {}
	_GrainTex ("Grain", 2D) = "grey" {}
	_ScratchTex ("Scratches", 2D) = "grey" {}
	_GrainOffsetScale ("Grain offset and scale", Vector) = (0, 0, 1, 1)
	_ScratchOffsetScale ("Scratch offset and scale", Vector) = (0, 0, 1, 1)
	_Intensity ("Grain (X), scratch (Y)", Vector) = (0.1, 0.05, 0, 0)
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
				uniform sampler2D _GrainTex;
				uniform sampler2D _ScratchTex;
				uniform highp vec4 _GrainOffsetScale;
				uniform highp vec4 _ScratchOffsetScale;
				uniform mediump vec4 _Intensity;
				varying highp vec2 uv;
				void main() {
					lowp vec4 source = texture2D(_MainTex, uv);
					mediump vec3 yuv = vec3(dot(source.rgb, vec3(0.299, 0.587, 0.114)),
						dot(source.rgb, vec3(-0.14713, -0.28886, 0.436)),
						dot(source.rgb, vec3(0.615, -0.51499, -0.10001)));
					mediump vec3 grain = (texture2D(_GrainTex, uv * _GrainOffsetScale.zw + _GrainOffsetScale.xy).rgb - 0.5) * 2.0;
					mediump float scratch = (texture2D(_ScratchTex, uv * _ScratchOffsetScale.zw + _ScratchOffsetScale.xy).r - 0.5) * 2.0;
					yuv += grain * _Intensity.x;
					yuv.x += scratch * _Intensity.y;
					gl_FragColor = vec4(yuv.x + 1.13983 * yuv.z, yuv.x - 0.39465 * yuv.y - 0.5806 * yuv.z,
						yuv.x + 2.03211 * yuv.y, source.a);
				}
				#endif
				"
			}
		}
	}
}
Fallback Off
}

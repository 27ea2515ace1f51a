// Film grain in RGB: the grain and scratch textures, tiled at their offsets
// and scales, add (texel - 0.5) * 2 times their strengths (_Intensity.x for
// grain, .y for scratches) to every channel (the grain's red only: monochrome).
Shader "Velto/ImageEffects/GrainRGB" {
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
					mediump float grain = (texture2D(_GrainTex, uv * _GrainOffsetScale.zw + _GrainOffsetScale.xy).r - 0.5) * 2.0;
					mediump float scratch = (texture2D(_ScratchTex, uv * _ScratchOffsetScale.zw + _ScratchOffsetScale.xy).r - 0.5) * 2.0;
					gl_FragColor = vec4(source.rgb + vec3(grain * _Intensity.x + scratch * _Intensity.y), source.a);
				}
				#endif
				"
			}
		}
	}
}
Fallback Off
}

// CurvesColourCorrectionEffect: each channel looked up in its row of the
// 256 x 4 RGB ramp (row 0 red, 1 green, 2 blue) at the texel of its value:
// u = (v * 255 + 0.5) / 256; alpha is kept.
Shader "Velto/ImageEffects/CurvesRamp" {
Properties {
	_MainTex ("Base (RGB)", 2D) = "white" {}
	_RgbRampTex ("RGB ramp", 2D) = "grey" {}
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
				uniform sampler2D _RgbRampTex;
				varying highp vec2 uv;
				highp vec2 RampColumn(mediump float v, highp float row) { return vec2((clamp(v, 0.0, 1.0) * 255.0 + 0.5) / 256.0, row); }
				void main() {
					vec4 c = texture2D(_MainTex, uv);
					gl_FragColor = vec4(texture2D(_RgbRampTex, RampColumn(c.r, 0.125)).r,
					                    texture2D(_RgbRampTex, RampColumn(c.g, 0.375)).g,
					                    texture2D(_RgbRampTex, RampColumn(c.b, 0.625)).b, c.a);
				}
				#endif
				"
			}
		}
	}
}
Fallback Off
}

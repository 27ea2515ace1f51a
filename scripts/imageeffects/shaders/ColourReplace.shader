// CurvesColourCorrectionEffect's selective stage: colours near _FromColor
// turn into _ToColor, weight = clamp(1 - 4 |rgb - from|, 0, 1); alpha is
// kept.
Shader "Velto/ImageEffects/ColourReplace" {
Properties {
	_MainTex ("Base (RGB)", 2D) = "white" {}
	_FromColor ("Colour to replace", Color) = (1, 1, 1, 1)
	_ToColor ("Replacement", Color) = (1, 1, 1, 1)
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
				uniform vec4 _FromColor;
				uniform vec4 _ToColor;
				varying highp vec2 uv;
				void main() {
					vec4 c = texture2D(_MainTex, uv);
					float weight = clamp(1.0 - length(c.rgb - _FromColor.rgb) * 4.0, 0.0, 1.0);
					gl_FragColor = vec4(mix(c.rgb, _ToColor.rgb, weight), c.a);
				}
				#endif
				"
			}
		}
	}
}
Fallback Off
}

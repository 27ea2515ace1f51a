// Contrast adaptation, blend: the previous adapted value (the source) moves
// toward the measured one (_MeasuredTex), kept within the limits, by the factor
// k: new = prev + (clamp(measured, lower, upper) - prev) * k with
// _AdaptParams = (k, lower, upper, 0).
Shader "Velto/ImageEffects/ContrastAdapt" {
Properties {
	_MainTex ("Base (RGB)", 2D) = "white" {}
	_MeasuredTex ("Measured", 2D) = "black" {}
	_AdaptParams ("k, lower, upper", Vector) = (0.02, 0.2, 0.6, 0)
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
				uniform sampler2D _MeasuredTex;
				uniform highp vec4 _AdaptParams;
				varying highp vec2 uv;
				void main() {
					highp float previous = texture2D(_MainTex, vec2(0.5, 0.5)).r;
					highp float measured = clamp(texture2D(_MeasuredTex, vec2(0.5, 0.5)).r, _AdaptParams.y, _AdaptParams.z);
					gl_FragColor = vec4(previous + (measured - previous) * _AdaptParams.x);
				}
				#endif
				"
			}
		}
	}
}
Fallback Off
}

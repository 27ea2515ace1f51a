// Swirl: turns the image around _CenterRadius.xy, most at the centre and not
// at all from the radius (_CenterRadius.zw, per axis) on; the turn falls off
// with the square of the distance. _Angle is in radians.
Shader "Velto/ImageEffects/Swirl" {
Properties {
	_MainTex ("Base (RGB)", 2D) = "white" {}
	_CenterRadius ("Centre and radius", Vector) = (0.5, 0.5, 0.3, 0.3)
	_Angle ("Angle (radians)", Float) = 0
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
				uniform highp vec4 _CenterRadius;
				uniform highp float _Angle;
				varying highp vec2 uv;
				void main() {
					highp vec2 offset = uv - _CenterRadius.xy;
					highp float falloff = max(0.0, 1.0 - length(offset / _CenterRadius.zw));
					highp float turn = falloff * falloff * _Angle;
					highp float s = sin(turn);
					highp float c = cos(turn);
					highp vec2 turned = vec2(c * offset.x - s * offset.y, s * offset.x + c * offset.y);
					gl_FragColor = texture2D(_MainTex, turned + _CenterRadius.xy);
				}
				#endif
				"
			}
		}
	}
}
Fallback Off
}

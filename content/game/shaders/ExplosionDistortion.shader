// The explosion's heat wave: grabs the picture drawn so far and draws it back
// through the plane, each pixel shifted by the distortion texture's red and
// green (0.5: no shift) times _Strength (in 1/1024 of the screen).
Shader "Game/Explosion Distortion" {
Properties {
	_DistortTex ("Distortion (RG)", 2D) = "bump" {}
	_Strength ("Strength", Float) = 64
}
SubShader {
	Tags { "Queue" = "Transparent+10" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
	GrabPass { }
	Pass {
		Cull Off Lighting Off ZWrite Off
		Fog { Mode Off }
		Program "vp" {
			SubProgram "gles " {
				"!!GLES
				#ifdef VERTEX
				attribute vec4 _glesVertex;
				attribute vec4 _glesMultiTexCoord0;
				uniform mat4 glstate_matrix_mvp;
				varying highp vec2 uv;
				varying highp vec4 screen;
				void main() {
					gl_Position = glstate_matrix_mvp * _glesVertex;
					screen = gl_Position;
					uv = _glesMultiTexCoord0.xy;
				}
				#endif
				#ifdef FRAGMENT
				precision mediump float;
				uniform sampler2D _GrabTexture;
				uniform sampler2D _DistortTex;
				uniform highp float _Strength;
				varying highp vec2 uv;
				varying highp vec4 screen;
				void main() {
					highp vec2 shift = (texture2D(_DistortTex, uv).rg - 0.5) * 2.0 * _Strength / 1024.0;
					highp vec2 at = screen.xy / screen.w * 0.5 + 0.5;
					gl_FragColor = vec4(texture2D(_GrabTexture, at + shift).rgb, 1.0);
				}
				#endif
				"
			}
		}
	}
}
// Without programs the plane draws nothing.
SubShader {
	Pass {
		ColorMask 0
		ZWrite Off
	}
}
}

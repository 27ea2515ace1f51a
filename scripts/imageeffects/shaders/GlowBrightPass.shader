// The bloom's bright filter, with _BrightCut = (t, 1 / (1 - t)) and m =
// _GlowMask: rgb = max(c.rgb - t, 0) x 1 / (1 - t) x mix(1, c.a, m): what
// lies above the threshold stretched back to 0..1, weighted by the alpha mask
// as far as m says; a = c.a.
Shader "Velto/ImageEffects/GlowBrightPass" {
Properties {
	_MainTex ("Base (RGB)", 2D) = "white" {}
	_BrightCut ("Threshold, 1 / (1 - threshold)", Vector) = (0.5,2,0,0)
	_GlowMask ("Alpha mask amount", Float) = 0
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
				uniform highp vec4 _BrightCut;
				uniform mediump float _GlowMask;
				varying highp vec2 uv;
				void main() {
					mediump vec4 c = texture2D(_MainTex, uv);
					mediump vec3 bright = max(c.rgb - _BrightCut.x, 0.0) * _BrightCut.y;
					gl_FragColor = vec4(bright * mix(1.0, c.a, _GlowMask), c.a);
				}
				#endif
				"
			}
		}
	}
}
Fallback Off
}

// Darkens towards the edges: with d = (uv - 0.5) x 2, rgb = c.rgb x
// max(1 - _EdgeDarken x |d|^2 / 2, 0) (the corners lose _EdgeDarken of their
// light); a = c.a.
Shader "Velto/ImageEffects/EdgeDarken" {
Properties {
	_MainTex ("Base (RGB)", 2D) = "white" {}
	_EdgeDarken ("Amount", Float) = 0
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
				uniform mediump float _EdgeDarken;
				varying highp vec2 uv;
				void main() {
					mediump vec4 c = texture2D(_MainTex, uv);
					highp vec2 d = (uv - 0.5) * 2.0;
					gl_FragColor = vec4(c.rgb * max(1.0 - _EdgeDarken * dot(d, d) * 0.5, 0.0), c.a);
				}
				#endif
				"
			}
		}
	}
}
Fallback Off
}

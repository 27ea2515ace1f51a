// Writes opaque black: the border painted around the shafts' mask.
Shader "Velto/ImageEffects/ShaftsClear" {
SubShader {
	Pass {
		ZTest Always Cull Off ZWrite Off
		Fog { Mode Off }
		Program "vp" {
			SubProgram "gles " {
				"!!GLES
				#ifdef VERTEX
				attribute vec4 _glesVertex;
				uniform mat4 glstate_matrix_mvp;
				void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
				#endif
				#ifdef FRAGMENT
				void main() { gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0); }
				#endif
				"
			}
		}
	}
}
Fallback Off
}

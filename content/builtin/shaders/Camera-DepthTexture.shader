Shader "Hidden/Camera-DepthTexture" {
Properties {
	_MainTex ("", 2D) = "white" {}
	_Cutoff ("", Float) = 0.5
	_Color ("", Color) = (1,1,1,1)
}
// The depth texture holds only the depth buffer: opaque objects write their
// depth and no colour. Readers take it from .r and make it linear with
// _ZBufferParams.
SubShader {
	Tags { "RenderType" = "Opaque" }
	Pass {
		ColorMask 0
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
				void main() { gl_FragColor = vec4(0.0); }
				#endif
				"
			}
		}
	}
}
Fallback Off
}

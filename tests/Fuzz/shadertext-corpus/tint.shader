// The demo's tint shader: a GLSL program on the ES 2.0 device, a
// fixed-function pass wherever that cannot run.
Shader "Demo/Tint" {
Properties {
	_Color ("Tint", Color) = (1,0.5,0.25,1)
	_MainTex ("Base (RGB)", 2D) = "white" {}
}
SubShader {
	Tags { "RenderType" = "Opaque" }
	Pass {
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
				uniform lowp vec4 _Color;
				varying highp vec2 uv;
				void main() { gl_FragColor = texture2D(_MainTex, uv) * _Color; }
				#endif
				"
			}
		}
	}
}
SubShader {
	Pass {
		SetTexture [_MainTex] { constantColor [_Color] Combine texture * constant }
	}
}
Fallback "VertexLit"
}

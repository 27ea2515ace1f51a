// Motion trail: the new image over the accumulation (_AccumTex) with the weight
// _Weight: source * weight + accumulation * (1 - weight).
Shader "Velto/ImageEffects/TrailBlend" {
Properties {
	_MainTex ("Base (RGB)", 2D) = "white" {}
	_AccumTex ("Accumulation", 2D) = "black" {}
	_Weight ("Weight of the new image", Float) = 0.2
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
				uniform sampler2D _AccumTex;
				uniform mediump float _Weight;
				varying highp vec2 uv;
				void main() { gl_FragColor = mix(texture2D(_AccumTex, uv), texture2D(_MainTex, uv), _Weight); }
				#endif
				"
			}
		}
	}
}
Fallback Off
}

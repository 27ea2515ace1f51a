// Contrast adaptation, reduction: drawn into a target of half the size, each
// texel samples the corner its 2 x 2 source block shares, which the bilinear
// filter averages.
Shader "Velto/ImageEffects/ContrastReduce" {
Properties {
	_MainTex ("Base (RGB)", 2D) = "white" {}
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
				varying highp vec2 uv;
				void main() { gl_FragColor = texture2D(_MainTex, uv); }
				#endif
				"
			}
		}
	}
}
Fallback Off
}

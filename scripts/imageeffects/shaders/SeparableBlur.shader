// One direction of a separable blur: five taps along _BlurOffsets.xy with
// the binomial weights 1 4 6 4 1 / 16. A uniform image stays as it is.
Shader "Velto/ImageEffects/SeparableBlur" {
Properties {
	_MainTex ("Base (RGB)", 2D) = "white" {}
	_BlurOffsets ("Blur offsets", Vector) = (0,0,0,0)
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
				uniform highp vec4 _BlurOffsets;
				varying highp vec2 uv;
				void main() {
					highp vec2 o = _BlurOffsets.xy;
					gl_FragColor = texture2D(_MainTex, uv) * 0.375
						+ (texture2D(_MainTex, uv + o) + texture2D(_MainTex, uv - o)) * 0.25
						+ (texture2D(_MainTex, uv + 2.0 * o) + texture2D(_MainTex, uv - 2.0 * o)) * 0.0625;
				}
				#endif
				"
			}
		}
	}
}
Fallback Off
}

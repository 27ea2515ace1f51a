// Glow, last step: adds the blurred glow onto what the destination holds
// (Blend One One): rgb = glow.rgb * colour.rgb * colour.a, a = glow.a * colour.a.
Shader "Velto/ImageEffects/GlowComposite" {
Properties {
	_MainTex ("Base (RGB)", 2D) = "white" {}
	_Color ("Strength (A)", Color) = (1, 1, 1, 1)
}
SubShader {
	Pass {
		ZTest Always Cull Off ZWrite Off
		Fog { Mode Off }
		Blend One One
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
				uniform lowp vec4 _Color;
				varying highp vec2 uv;
				void main() {
					lowp vec4 glow = texture2D(_MainTex, uv);
					gl_FragColor = vec4(glow.rgb * _Color.rgb * _Color.a, glow.a * _Color.a);
				}
				#endif
				"
			}
		}
	}
}
Fallback Off
}

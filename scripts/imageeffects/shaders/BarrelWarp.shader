// AspectStrengthEffect: the picture bent outwards from its centre; with
// d = uv - 0.5 each pixel reads uv - d * |d|^2 * _AddStrength.xy (texture
// coordinates clamp at the border).
Shader "Velto/ImageEffects/BarrelWarp" {
Properties {
	_MainTex ("Base (RGB)", 2D) = "white" {}
	_AddStrength ("Strength (x, y, x, y)", Vector) = (0, 0, 0, 0)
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
				uniform highp vec4 _AddStrength;
				varying highp vec2 uv;
				void main() {
					highp vec2 d = uv - 0.5;
					gl_FragColor = texture2D(_MainTex, uv - d * dot(d, d) * _AddStrength.xy);
				}
				#endif
				"
			}
		}
	}
}
Fallback Off
}

// Lens-flare ghosts added onto what the target holds (Blend One One): four
// copies of the image scaled about the centre by -0.5, 0.75, -1.25 and 1.5
// (negative: mirrored), tinted _GhostTint1 .. _GhostTint4; a copy adds
// nothing where its coordinates leave 0..1.
Shader "Velto/ImageEffects/LensFlareGhosts" {
Properties {
	_MainTex ("Base (RGB)", 2D) = "white" {}
	_GhostTint1 ("Ghost tint 1", Vector) = (0,0,0,0)
	_GhostTint2 ("Ghost tint 2", Vector) = (0,0,0,0)
	_GhostTint3 ("Ghost tint 3", Vector) = (0,0,0,0)
	_GhostTint4 ("Ghost tint 4", Vector) = (0,0,0,0)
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
				uniform sampler2D _MainTex;
				uniform mediump vec4 _GhostTint1;
				uniform mediump vec4 _GhostTint2;
				uniform mediump vec4 _GhostTint3;
				uniform mediump vec4 _GhostTint4;
				varying highp vec2 uv;
				mediump vec4 Ghost(highp float scale) {
					highp vec2 at = 0.5 + (uv - 0.5) * scale;
					highp vec2 inside = step(vec2(0.0), at) * step(at, vec2(1.0));
					return texture2D(_MainTex, at) * inside.x * inside.y;
				}
				void main() {
					gl_FragColor = Ghost(-0.5) * _GhostTint1 + Ghost(0.75) * _GhostTint2
						+ Ghost(-1.25) * _GhostTint3 + Ghost(1.5) * _GhostTint4;
				}
				#endif
				"
			}
		}
	}
}
Fallback Off
}

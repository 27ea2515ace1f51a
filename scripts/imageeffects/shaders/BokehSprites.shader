// Bokeh sprites: one quad per texel of _BokehSourceTex from the screen-grid
// meshes. Their positions are already in clip space (drawn after an identity
// load, whatever projection is current): the program outputs them directly,
// moved off the far plane, and grows each quad by the texel's blur amount.
// The sprite (_MainTex) is tinted by the texel and added.
Shader "Velto/ImageEffects/BokehSprites" {
Properties {
	_MainTex ("Sprite", 2D) = "white" {}
	_BokehSourceTex ("Bokeh source", 2D) = "black" {}
	_BokehScale ("Sprite scale", Vector) = (0,0,0,0)
	_Strength ("Intensity", Float) = 0
}
SubShader {
	Pass {
		ZTest Always Cull Off ZWrite Off
		Blend One One
		Fog { Mode Off }
		Program "vp" {
			SubProgram "gles " {
				"!!GLES
				#ifdef VERTEX
				attribute vec4 _glesVertex;
				attribute vec4 _glesMultiTexCoord0;
				attribute vec4 _glesMultiTexCoord1;
				uniform sampler2D _BokehSourceTex;
				uniform highp vec4 _BokehScale;
				varying highp vec2 uv;
				varying lowp vec4 tint;
				void main() {
					lowp vec4 texel = texture2DLod(_BokehSourceTex, _glesMultiTexCoord1.xy, 0.0);
					highp vec2 corner = _glesMultiTexCoord0.xy * 2.0 - 1.0;
					highp float size = texel.a * (dot(texel.rgb, vec3(1.0)) > 0.0 ? 1.0 : 0.0);
					gl_Position = vec4(_glesVertex.xy + corner * _BokehScale.xy * size, 0.0, 1.0);
					uv = _glesMultiTexCoord0.xy;
					tint = texel;
				}
				#endif
				#ifdef FRAGMENT
				uniform sampler2D _MainTex;
				uniform lowp float _Strength;
				varying highp vec2 uv;
				varying lowp vec4 tint;
				void main() { gl_FragColor = texture2D(_MainTex, uv) * vec4(tint.rgb, 1.0) * _Strength; }
				#endif
				"
			}
		}
	}
}
Fallback Off
}

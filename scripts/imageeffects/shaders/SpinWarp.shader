// Spin warp: turns the image by the whole rotation _Rotation around
// _CenterRadius.xy and blends linearly back to the unturned image at the radius
// (_CenterRadius.zw, per axis).
Shader "Velto/ImageEffects/SpinWarp" {
Properties {
	_MainTex ("Base (RGB)", 2D) = "white" {}
	_CenterRadius ("Centre and radius", Vector) = (0.5, 0.5, 0.4, 0.4)
	_Angle ("Angle (radians)", Float) = 0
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
				uniform highp mat4 _Rotation;
				uniform highp vec4 _CenterRadius;
				uniform highp float _Angle;
				varying highp vec2 uv;
				void main() {
					highp vec2 offset = uv - _CenterRadius.xy;
					highp vec2 turned = (_Rotation * vec4(offset, 0.0, 1.0)).xy;
					highp float weight = clamp(1.0 - length(offset / _CenterRadius.zw), 0.0, 1.0);
					gl_FragColor = texture2D(_MainTex, mix(offset, turned, weight) + _CenterRadius.xy);
				}
				#endif
				"
			}
		}
	}
}
Fallback Off
}

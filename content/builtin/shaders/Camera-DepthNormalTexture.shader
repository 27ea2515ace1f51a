Shader "Hidden/Camera-DepthNormalTexture" {
Properties {
	_MainTex ("", 2D) = "white" {}
	_Cutoff ("", Float) = 0.5
	_Color ("", Color) = (1,1,1,1)
}
// Depth and normals in one colour texture: the view-space normal's x and y
// mapped to 0..1 in rg (its z is the positive root: faces we see point
// towards the camera), the linear depth (view distance / far plane) in 16
// bits over ba. The clear colour (0.5, 0.5, 1, 1) decodes to normal (0, 0, 1)
// at the far plane.
SubShader {
	Tags { "RenderType" = "Opaque" }
	Pass {
		Fog { Mode Off }
		Program "vp" {
			SubProgram "gles " {
				"!!GLES
				#ifdef VERTEX
				attribute vec4 _glesVertex;
				attribute vec3 _glesNormal;
				uniform mat4 glstate_matrix_mvp;
				uniform mat4 glstate_matrix_modelview0;
				uniform mat4 glstate_matrix_invtrans_modelview0;
				uniform vec4 _ProjectionParams;
				varying highp vec4 normalDepth;
				void main() {
					gl_Position = glstate_matrix_mvp * _glesVertex;
					normalDepth.xyz = (glstate_matrix_invtrans_modelview0 * vec4(_glesNormal, 0.0)).xyz;
					normalDepth.w = -(glstate_matrix_modelview0 * _glesVertex).z * _ProjectionParams.w;
				}
				#endif
				#ifdef FRAGMENT
				varying highp vec4 normalDepth;
				void main() {
					highp vec3 n = normalize(normalDepth.xyz);
					highp vec2 depth = fract(vec2(1.0, 255.0) * clamp(normalDepth.w, 0.0, 0.99998));
					depth.x -= depth.y / 255.0;
					gl_FragColor = vec4(n.xy * 0.5 + 0.5, depth);
				}
				#endif
				"
			}
		}
	}
}
Fallback Off
}

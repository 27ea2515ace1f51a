Shader "Hidden/Internal-CombineDepthNormals" {
SubShader {
	Pass {
		ZTest Always Cull Off ZWrite Off
		Fog { Mode Off }
		SetTexture [_CameraDepthTexture] { Combine texture }
		SetTexture [_CameraNormalsTexture] { Combine previous, texture }
	}
}
Fallback Off
}

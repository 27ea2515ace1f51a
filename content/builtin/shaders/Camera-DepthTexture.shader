Shader "Hidden/Camera-DepthTexture" {
Properties {
	_MainTex ("", 2D) = "white" {}
	_Cutoff ("", Float) = 0.5
	_Color ("", Color) = (1,1,1,1)
}
SubShader {
	Tags { "RenderType" = "Opaque" }
	Pass {
		ColorMask 0
		Fog { Mode Off }
	}
}
Fallback Off
}

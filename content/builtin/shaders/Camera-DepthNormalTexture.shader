Shader "Hidden/Camera-DepthNormalTexture" {
Properties {
	_MainTex ("", 2D) = "white" {}
	_Cutoff ("", Float) = 0.5
	_Color ("", Color) = (1,1,1,1)
}
SubShader {
	Tags { "RenderType" = "Opaque" }
	Pass {
		Fog { Mode Off }
		Color (0.5,0.5,1,1)
	}
}
Fallback Off
}

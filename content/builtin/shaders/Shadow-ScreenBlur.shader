Shader "Hidden/Shadow-ScreenBlur" {
Properties {
	_MainTex ("Base", 2D) = "white" {}
}
SubShader {
	Pass {
		ZTest Always Cull Off ZWrite Off
		Fog { Mode Off }
		SetTexture [_MainTex] { Combine texture }
	}
}
Fallback Off
}

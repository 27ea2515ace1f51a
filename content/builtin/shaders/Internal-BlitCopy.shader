Shader "Hidden/BlitCopy" {
Properties {
	_MainTex ("Texture", any) = "" {}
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

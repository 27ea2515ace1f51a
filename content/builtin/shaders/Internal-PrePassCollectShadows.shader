Shader "Hidden/Internal-PrePassCollectShadows" {
Properties {
	_ShadowMapTexture ("", any) = "" {}
}
SubShader {
	Pass {
		ZTest Always Cull Off ZWrite Off
		Fog { Mode Off }
		SetTexture [_ShadowMapTexture] { Combine texture }
	}
}
Fallback Off
}

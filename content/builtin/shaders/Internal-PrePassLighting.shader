Shader "Hidden/Internal-PrePassLighting" {
Properties {
	_LightTexture0 ("", any) = "" {}
	_LightTextureB0 ("", 2D) = "" {}
	_ShadowMapTexture ("", any) = "" {}
}
SubShader {
	Pass {
		ZWrite Off
		Blend DstColor Zero
		Fog { Mode Off }
		SetTexture [_LightTexture0] { Combine texture }
	}
}
Fallback Off
}

Shader "Hidden/Internal-Flare" {
Properties {
	_FlareTexture ("Flare Texture", 2D) = "" {}
}
SubShader {
	Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" }
	Pass {
		ZWrite Off ZTest Always Cull Off
		Blend One One
		Fog { Mode Off }
		BindChannels { Bind "Vertex", vertex Bind "Color", color Bind "TexCoord", texcoord }
		SetTexture [_FlareTexture] { Combine texture * primary, texture }
	}
}
Fallback Off
}

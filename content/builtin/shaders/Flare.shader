Shader "FX/Flare" {
Properties {
	_MainTex ("Particle Texture", 2D) = "black" {}
}
SubShader {
	Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Overlay" }
	Pass {
		ZWrite Off ZTest Always Cull Off
		Blend One One
		Fog { Mode Off }
		BindChannels { Bind "Vertex", vertex Bind "Color", color Bind "TexCoord", texcoord }
		SetTexture [_MainTex] { Combine texture * primary, texture }
	}
}
Fallback Off
}

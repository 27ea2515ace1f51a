Shader "Particles/Additive (Soft)" {
Properties {
	_TintColor ("Tint Color", Color) = (0.5,0.5,0.5,0.5)
	_MainTex ("Particle Texture", 2D) = "white" {}
}
SubShader {
	Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
	Blend One OneMinusSrcColor
	Cull Off Lighting Off ZWrite Off
	Fog { Color (0,0,0,0) }
	BindChannels { Bind "Color", color Bind "Vertex", vertex Bind "TexCoord", texcoord }
	Pass {
		SetTexture [_MainTex] { Combine texture * primary }
		SetTexture [_MainTex] { Combine previous * previous alpha Double }
	}
}
}

// The explosion's smoke: the texture times the particle colour and the tint,
// blended over what is behind by its alpha.
Shader "Game/Explosion Smoke" {
Properties {
	_TintColor ("Tint Color", Color) = (0.5,0.5,0.5,0.5)
	_MainTex ("Particle Texture", 2D) = "white" {}
}
SubShader {
	Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
	Blend SrcAlpha OneMinusSrcAlpha
	Cull Off Lighting Off ZWrite Off
	Fog { Color (0,0,0,0) }
	BindChannels { Bind "Color", color Bind "Vertex", vertex Bind "TexCoord", texcoord }
	Pass {
		SetTexture [_MainTex] { constantColor [_TintColor] Combine constant * primary }
		SetTexture [_MainTex] { Combine texture * previous }
	}
}
}

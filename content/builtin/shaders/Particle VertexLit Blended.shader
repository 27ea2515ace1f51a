Shader "Particles/VertexLit Blended" {
Properties {
	_EmisColor ("Emissive Color", Color) = (0.2,0.2,0.2,0)
	_MainTex ("Particle Texture", 2D) = "white" {}
}
SubShader {
	Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
	Blend SrcAlpha OneMinusSrcAlpha
	Cull Off ZWrite Off
	Fog { Color (0,0,0,0) }
	BindChannels { Bind "Color", color Bind "Vertex", vertex Bind "TexCoord", texcoord }
	Pass {
		Lighting On
		Material { Emission [_EmisColor] }
		ColorMaterial AmbientAndDiffuse
		SetTexture [_MainTex] { Combine texture * primary }
	}
}
}

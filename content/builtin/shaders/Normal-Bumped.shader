Shader "Bumped Diffuse" {
Properties {
	_Color ("Main Color", Color) = (1,1,1,1)
	_MainTex ("Base (RGB)", 2D) = "white" {}
	_BumpMap ("Normalmap", 2D) = "bump" {}
}
SubShader {
	Tags { "RenderType" = "Opaque" }
	LOD 300
	Pass {
		Name "BASE"
		Tags { "LightMode" = "Vertex" }
		Material { Diffuse [_Color] Ambient [_Color] }
		Lighting On
		SetTexture [_MainTex] { Combine texture * primary Double, texture * primary }
	}
}
Fallback "Diffuse"
}

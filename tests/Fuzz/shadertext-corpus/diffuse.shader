Shader "Diffuse" {
Properties {
	_Color ("Main Color", Color) = (1,1,1,1)
	_MainTex ("Base (RGB)", 2D) = "white" {}
}
SubShader {
	Tags { "RenderType" = "Opaque" }
	LOD 200
	Pass {
		Name "BASE"
		Tags { "LightMode" = "Vertex" }
		Material { Diffuse [_Color] Ambient [_Color] }
		Lighting On
		SetTexture [_MainTex] { Combine texture * primary Double, texture * primary }
	}
}
Fallback "VertexLit"
}

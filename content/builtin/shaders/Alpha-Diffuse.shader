Shader "Transparent/Diffuse" {
Properties {
	_Color ("Main Color", Color) = (1,1,1,1)
	_MainTex ("Base (RGB) Trans (A)", 2D) = "white" {}
}
SubShader {
	Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
	LOD 200
	Pass {
		Tags { "LightMode" = "Vertex" }
		ZWrite Off
		Blend SrcAlpha OneMinusSrcAlpha
		Material { Diffuse [_Color] Ambient [_Color] }
		Lighting On
		SetTexture [_MainTex] { Combine texture * primary Double, texture * primary }
	}
}
Fallback "Transparent/VertexLit"
}

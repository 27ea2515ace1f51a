Shader "Reflective/Bumped VertexLit" {
Properties {
	_Color ("Main Color", Color) = (1,1,1,1)
	_MainTex ("Base (RGB)", 2D) = "white" {}
	_BumpMap ("Normalmap", 2D) = "bump" {}
	_ReflectColor ("Reflection Color", Color) = (1,1,1,0.5)
	_Cube ("Reflection Cubemap", Cube) = "_Skybox" { TexGen CubeReflect }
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
	Pass {
		Name "REFLECT"
		Blend One One
		ZWrite Off
		Fog { Color (0,0,0,0) }
		SetTexture [_Cube] { constantColor [_ReflectColor] Combine texture * constant }
	}
}
Fallback "Reflective/VertexLit"
}

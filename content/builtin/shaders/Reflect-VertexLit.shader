Shader "Reflective/VertexLit" {
Properties {
	_Color ("Main Color", Color) = (1,1,1,1)
	_SpecColor ("Specular Color", Color) = (0.5,0.5,0.5,1)
	_Emission ("Emissive Color", Color) = (0,0,0,0)
	_Shininess ("Shininess", Range (0.01, 1)) = 0.078125
	_MainTex ("Base (RGB)", 2D) = "white" {}
	_ReflectColor ("Reflection Color", Color) = (1,1,1,0.5)
	_Cube ("Reflection Cubemap", Cube) = "_Skybox" { TexGen CubeReflect }
}
SubShader {
	Tags { "RenderType" = "Opaque" }
	LOD 100
	Pass {
		Name "BASE"
		Tags { "LightMode" = "Vertex" }
		Material { Diffuse [_Color] Ambient [_Color] Shininess [_Shininess] Specular [_SpecColor] }
		Lighting On
		SeparateSpecular On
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
Fallback "VertexLit"
}

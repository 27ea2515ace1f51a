Shader "Transparent/Cutout/Bumped Specular" {
Properties {
	_Color ("Main Color", Color) = (1,1,1,1)
	_SpecColor ("Specular Color", Color) = (0.5,0.5,0.5,1)
	_Shininess ("Shininess", Range (0.01, 1)) = 0.078125
	_MainTex ("Base (RGB) Trans (A)", 2D) = "white" {}
	_BumpMap ("Normalmap", 2D) = "bump" {}
	_Cutoff ("Alpha cutoff", Range (0,1)) = 0.5
}
SubShader {
	Tags { "Queue" = "AlphaTest" "IgnoreProjector" = "True" "RenderType" = "TransparentCutout" }
	LOD 400
	Pass {
		Tags { "LightMode" = "Vertex" }
		AlphaTest Greater [_Cutoff]
		Material { Diffuse [_Color] Ambient [_Color] Shininess [_Shininess] Specular [_SpecColor] }
		Lighting On
		SeparateSpecular On
		SetTexture [_MainTex] { Combine texture * primary Double, texture * primary }
	}
}
Fallback "Transparent/Cutout/VertexLit"
}

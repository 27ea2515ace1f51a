Shader "Hidden/Internal-Halo" {
Properties {
	_HaloFalloff ("Halo Falloff", 2D) = "" {}
}
SubShader {
	Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" }
	Pass {
		ZWrite Off
		Cull Off
		Blend OneMinusDstColor One
		AlphaTest Greater 0
		Fog { Color (0,0,0,0) }
		BindChannels { Bind "Vertex", vertex Bind "Color", color Bind "TexCoord", texcoord }
		SetTexture [_HaloFalloff] { Combine primary * texture alpha, primary }
	}
}
Fallback Off
}

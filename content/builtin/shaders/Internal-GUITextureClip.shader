Shader "Hidden/Internal-GUITextureClip" {
Properties {
	_MainTex ("Texture", any) = "" {}
}
SubShader {
	Tags { "ForceSupported" = "True" }
	Lighting Off Cull Off ZTest Always ZWrite Off
	Fog { Mode Off }
	Blend SrcAlpha OneMinusSrcAlpha
	BindChannels { Bind "Vertex", vertex Bind "Color", color Bind "TexCoord", texcoord }
	Pass {
		SetTexture [_MainTex] { Combine primary * texture }
		SetTexture [_GUIClipTexture] { Combine previous, previous * texture alpha }
	}
}
Fallback Off
}

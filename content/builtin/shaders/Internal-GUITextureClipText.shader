Shader "Hidden/Internal-GUITextureClipText" {
Properties {
	_MainTex ("Texture", any) = "" {}
	_Color ("Text Color", Color) = (1,1,1,1)
}
SubShader {
	Tags { "ForceSupported" = "True" }
	Lighting Off Cull Off ZTest Always ZWrite Off
	Fog { Mode Off }
	Blend SrcAlpha OneMinusSrcAlpha
	BindChannels { Bind "Vertex", vertex Bind "TexCoord", texcoord }
	Pass {
		Color [_Color]
		SetTexture [_MainTex] { Combine primary, primary * texture alpha }
		SetTexture [_GUIClipTexture] { Combine previous, previous * texture alpha }
	}
}
Fallback Off
}

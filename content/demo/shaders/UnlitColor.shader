// The demo's flat colour shader: every pixel takes the material's colour,
// without lighting, on both GL devices.
Shader "Velto/Unlit Color" {
Properties {
	_Color ("Color", Color) = (1,1,1,1)
}
SubShader {
	Tags { "RenderType" = "Opaque" }
	Pass {
		Color [_Color]
	}
}
}

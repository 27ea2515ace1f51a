// A state after the last pass of a subshader.
Shader "Broken" {
SubShader {
	Pass { } Cull Off
}
}

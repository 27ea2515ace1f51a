Shader "RenderFX/Skybox" {
Properties {
	_Tint ("Tint Color", Color) = (0.5,0.5,0.5,0.5)
	_FrontTex ("Front (+Z)", 2D) = "white" {}
	_BackTex ("Back (-Z)", 2D) = "white" {}
	_LeftTex ("Left (+X)", 2D) = "white" {}
	_RightTex ("Right (-X)", 2D) = "white" {}
	_UpTex ("Up (+Y)", 2D) = "white" {}
	_DownTex ("Down (-Y)", 2D) = "white" {}
}
SubShader {
	Tags { "Queue" = "Background" }
	Cull Off ZWrite Off Fog { Mode Off }
	Lighting Off
	Color [_Tint]
	Pass {
		SetTexture [_FrontTex] { Combine texture +- primary, texture * primary }
	}
	Pass {
		SetTexture [_BackTex] { Combine texture +- primary, texture * primary }
	}
	Pass {
		SetTexture [_LeftTex] { Combine texture +- primary, texture * primary }
	}
	Pass {
		SetTexture [_RightTex] { Combine texture +- primary, texture * primary }
	}
	Pass {
		SetTexture [_UpTex] { Combine texture +- primary, texture * primary }
	}
	Pass {
		SetTexture [_DownTex] { Combine texture +- primary, texture * primary }
	}
}
}

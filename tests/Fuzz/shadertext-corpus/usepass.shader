Shader "U" { Properties { _R ("R", Range (0,1)) = 0.5 _T ("T", Cube) = "" { TexGen CubeNormal } } Category { Tags { "Queue"="Transparent" } SubShader { UsePass "S/P" GrabPass { Name "g" } } } Fallback "S" Dependency "a" = "S" }
#warning w

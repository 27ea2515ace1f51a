#pragma once

// How shaders read the camera's depth textures. Every shader that samples
// "_CameraDepthNormalsTexture" or "_CameraDepthTexture" carries this text
// word for word in its fragment program (shader programs have no includes):
// * DecodeViewNormal: the view-space normal of a depth-normals texel (x and y
//   from rg, z the positive root);
// * DecodeLinearDepth: its linear depth (view distance / far plane) from the
//   16 bits over ba;
// * LinearDepthFromBuffer: a depth-texture sample (.r) made linear the same
//   way, with the camera's "_ZBufferParams".
// The depth-normals encoding itself is in "Camera-DepthNormalTexture.shader".
namespace Velto {

inline constexpr const char kDepthTextureDecodeGLSL[] =
    "uniform highp vec4 _ZBufferParams;\n"
    "highp vec3 DecodeViewNormal(highp vec4 enc) {\n"
    "\thighp vec2 xy = enc.xy * 2.0 - 1.0;\n"
    "\treturn vec3(xy, sqrt(max(1.0 - dot(xy, xy), 0.0)));\n"
    "}\n"
    "highp float DecodeLinearDepth(highp vec4 enc) { return dot(enc.zw, vec2(1.0, 1.0 / 255.0)); }\n"
    "highp float LinearDepthFromBuffer(highp float z) { return 1.0 / (_ZBufferParams.x * z + _ZBufferParams.y); }\n";

} // namespace Velto

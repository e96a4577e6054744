// What the built-in programs compute, as GLSL for the device: one source per container id (programs that share a
// container share its source). Constants keep the catalogue's registers (vc[i] = vertex c_i, pc[i] = pixel c_i),
// samplers their s-numbers. The device adds a prologue with the inputs by usage (a_position, a_normal,
// a_texcoord, a_colour; missing components read as z = 0, w = 1), vos_transform (the worldViewProjection in
// c0..c3), vos_position (the device's clip mapping), vos_fetch (a fetch displaced by whole texels) and o_colour.
#include "shaders/curve_shape.h"
#include "vos/gpu/shader_library.h"

namespace ozu {
namespace {

// Stage numbers as the catalogue writes them into the payload after the magic word. A source is
// identified by stage and id together, so vertex 0 and pixel 0 are different sources.
constexpr uint32_t kVertex = 0;
constexpr uint32_t kPixel = 1;

// The point bent onto the curved surface (shaders/curve_shape.h); only the horizontal angle bends depth. The
// angle's factor is 1 / (2 pi radius).
#define OZU_CURVE_R OZU_CURVE_TEXT(OZU_CURVE_RADIUS)
#define OZU_CURVE_X OZU_CURVE_TEXT(OZU_CURVE_MIDDLE_X)
#define OZU_CURVE_Y OZU_CURVE_TEXT(OZU_CURVE_MIDDLE_Y)
// Adding 0.5 before fract and subtracting pi afterwards wraps the angle into -pi..pi, with 0 at
// the middle. The factor stands for a radius of 750: a point 375 right of the middle gets the
// angle 0.5 and lands 750 * sin(0.5), about 359.6, to the right. The factor is written as a number
// while the radius comes from the macro, so the two must be changed together.
#define OZU_CURVE                                                                                          \
  "vec4 curve(vec3 p) {\n"                                                                                 \
  "  vec2 d = p.xy - vec2(" OZU_CURVE_X ", " OZU_CURVE_Y ");\n"                                           \
  "  float zc = p.z + " OZU_CURVE_TEXT(OZU_CURVE_DEPTH_OFFSET) ";\n"                                      \
  "  vec2 a = fract(d * 0.000212206578 + 0.5) * 6.28318548 - 3.14159274;\n"                                \
  "  return vec4(" OZU_CURVE_R " * sin(a.x) + " OZU_CURVE_X ", " OZU_CURVE_R " * sin(a.y) + " OZU_CURVE_Y \
  ", zc - " OZU_CURVE_R " * cos(a.x), 1.0);\n"                                                           \
  "}\n"

// ---- Vertex stages ----

const vos::gpu::ShaderSourceRegistrar kV0(kVertex, 0, "vertex 0 (curved glow line: programs 0, 1, 17)",
                                          OZU_CURVE
                                          R"(
out vec4 v_colour;
out float v_t;
void main() {
  gl_Position = vos_position(vos_transform(curve(a_position.xyz)));
  v_colour = a_colour;
  v_t = a_position.w;
}
)");

// The w of the position is not a coordinate but the place across the line, so it goes out as v_t
// and the transform gets 1 instead. The outputs match those of vertex 0, which lets pixel 0 and 1
// work with either stage.
const vos::gpu::ShaderSourceRegistrar kV8(kVertex, 8, "vertex 8 (flat glow line: programs 8, 19, 22)", R"(
out vec4 v_colour;
out float v_t;
void main() {
  gl_Position = vos_position(vos_transform(vec4(a_position.xyz, 1.0)));
  v_colour = a_colour;
  v_t = a_position.w;
}
)");

// The trail image is sampled where the trail pass drew this point: its window maps the arena's half-sizes
// (640 x 360) onto the whole image.
const vos::gpu::ShaderSourceRegistrar kV2(kVertex, 2, "vertex 2 (grid image transform)", R"(
out vec2 v_uv;
out vec2 v_bw;
void main() {
  gl_Position = vos_position(vos_transform(vec4(a_position.xyz, 1.0)));
  v_uv = vec2(a_position.x * 0.000781250012 + 0.5, a_position.y * -0.00138888892 + 0.5);
  v_bw = a_colour.zw;
}
)");

// Positions are already in clip space, so no matrix is used; the catalogue gives this stage an
// empty constant list.
const vos::gpu::ShaderSourceRegistrar kV3(kVertex, 3, "vertex 3 (screen quad pass-through)", R"(
out vec2 v_uv;
void main() {
  gl_Position = vos_position(vec4(a_position.xy, 0.0, 1.0));
  v_uv = a_texcoord.xy;
}
)");

// Has no outputs, in line with the 0 interpolators in the catalogue. The normal in the layout is
// not read.
const vos::gpu::ShaderSourceRegistrar kV12(kVertex, 12, "vertex 12 (flat transform, no outputs)", R"(
void main() { gl_Position = vos_position(vos_transform(vec4(a_position.xyz, 1.0))); }
)");

// The colour is passed on untouched and may carry other data: pixel 18 reads its xy as texture
// coordinates and its w as a fade. For program 14 the layout has three colour components, so alpha
// reads as 1.
const vos::gpu::ShaderSourceRegistrar kV14(kVertex, 14, "vertex 14 (flat transform with colour: programs 14, 18)",
                                           R"(
out vec4 v_colour;
void main() {
  gl_Position = vos_position(vos_transform(vec4(a_position.xyz, 1.0)));
  v_colour = a_colour;
}
)");

// The colour's xy is a screen position in 0..1 with y down: (0, 0) goes to the top left corner
// (-1, 1) and (0.5, 0.5) to the centre. The position's xy is the displacement and moves only the
// sampling point: 100 in x shifts it by -0.025, a fortieth of the image. No matrix is used.
const vos::gpu::ShaderSourceRegistrar kV16(kVertex, 16, "vertex 16 (grid warp)", R"(
out vec2 v_uv;
void main() {
  vec2 q = a_colour.xy;
  vec2 e = a_position.xy;
  gl_Position = vos_position(vec4(2.0 * q.x - 1.0, 1.0 - 2.0 * q.y, 0.0, 1.0));
  v_uv = vec2(q.x - 0.00025 * e.x, q.y + 0.00025 * e.y);
}
)");

// Registered under two ids below, because the catalogue gives programs 23 and 25 separate vertex
// containers. The position has two components in this layout, so z is set to 0.
constexpr const char kFlatSprite[] = R"(
out vec2 v_uv;
out vec4 v_colour;
void main() {
  gl_Position = vos_position(vos_transform(vec4(a_position.xy, 0.0, 1.0)));
  v_uv = a_texcoord.xy;
  v_colour = a_colour;
}
)";

const vos::gpu::ShaderSourceRegistrar kV23(kVertex, 23, "vertex 23 (flat sprite)", kFlatSprite);
const vos::gpu::ShaderSourceRegistrar kV25(kVertex, 25, "vertex 25 (flat sprite)", kFlatSprite);

// The same outputs as the flat sprite, so pixel 24 serves both programs 24 and 25.
const vos::gpu::ShaderSourceRegistrar kV24(kVertex, 24, "vertex 24 (curved sprite)",
                                           OZU_CURVE
                                           R"(
out vec2 v_uv;
out vec4 v_colour;
void main() {
  gl_Position = vos_position(vos_transform(curve(vec3(a_position.xy, 0.0))));
  v_uv = a_texcoord.xy;
  v_colour = a_colour;
}
)");

// ---- Pixel stages ----

// Glow falloff (1 - |t|)^4, not clamped: beyond |t| = 1 it rises again.
const vos::gpu::ShaderSourceRegistrar kP0(kPixel, 0, "pixel 0 (glow falloff: programs 0, 19)", R"(
in vec4 v_colour;
in float v_t;
void main() {
  float f = 1.0 - abs(v_t);
  float f2 = f * f;
  o_colour = v_colour * (f2 * f2);
}
)");

// The fade is steep: alpha 0.5 leaves 1/64 of the colour. Alpha is used up in the fade and goes
// out as 1.
const vos::gpu::ShaderSourceRegistrar kP1(kPixel, 1, "pixel 1 (glow falloff with alpha^6 fade: programs 1, 22)", R"(
in vec4 v_colour;
in float v_t;
void main() {
  float f = 1.0 - abs(v_t);
  float f2 = f * f;
  float a3 = v_colour.a * v_colour.a * v_colour.a;
  o_colour = vec4(v_colour.rgb * (f2 * f2) * (a3 * a3), 1.0);
}
)");

// The brightness v_bw.x is applied before squaring, so doubling it makes the line four times as
// bright, up to the cap of 16 per channel. The falloff is clamped before it is cubed: |v_bw.y| =
// 0.5 gives 0.125, and from 1 outwards the result is 0.
const vos::gpu::ShaderSourceRegistrar kP2(kPixel, 2, "pixel 2 (grid lines tinted by an image)", R"(
in vec2 v_uv;
in vec2 v_bw;
void main() {
  vec4 t = texture(s0, v_uv) * v_bw.x;
  vec4 q = min(t * t, vec4(16.0));
  float f = clamp(1.0 - abs(v_bw.y), 0.0, 1.0);
  o_colour = q * (f * f * f);
}
)");

const vos::gpu::ShaderSourceRegistrar kP3(kPixel, 3, "pixel 3 (texture copy)", R"(
in vec2 v_uv;
void main() { o_colour = texture(s0, v_uv); }
)");

// Reads only the blue channel of the three levels. The power is computed as exp2(exposure *
// log2(v)), which needs v above 0, hence the separate case. With a weighted sum of 16, v is 0.5;
// an exposure of 2 gives e = 0.25 and an output of 0.75. The cap in c6 keeps each channel from
// falling below 1 - cap.
const vos::gpu::ShaderSourceRegistrar kP4(kPixel, 4, "pixel 4 (exposure map of three levels)", R"(
in vec2 v_uv;
void main() {
  float v = pc[3].x * texture(s2, v_uv).b + pc[4].x * texture(s3, v_uv).b + pc[5].x * texture(s4, v_uv).b;
  v = max(v, 0.0) * 0.03125;
  float e = v > 0.0 ? exp2(pc[0].x * log2(v)) : 0.0;
  o_colour = max(1.0 - min(vec4(e), pc[6]), vec4(0.0));
}
)");

// Final composite: foreground over background, the background shadowed behind bright foreground.
const vos::gpu::ShaderSourceRegistrar kP5(kPixel, 5, "pixel 5 (final composite)", R"(
in vec2 v_uv;
void main() {
  vec3 bg = texture(s0, v_uv).rgb * pc[0].x + texture(s1, v_uv).rgb * pc[0].y;
  vec3 fg = texture(s2, v_uv).rgb * pc[1].x + texture(s3, v_uv).rgb * pc[1].y;
  float m = clamp(max(fg.r, max(fg.g, fg.b)), 0.0, 1.0);
  float s = clamp((1.0 - m) * (1.0 - m) * pc[3].x + pc[3].y, 0.0, 1.0);
  vec3 fs = clamp(fg, 0.0, 1.0);
  float k = clamp(pc[3].z * (fs.r + fs.g + fs.b), 0.0, 1.0);
  vec3 plain = clamp(fg + bg, 0.0, 1.0);
  vec3 shadowed = clamp(fg + bg * (s * s * s), 0.0, 1.0);
  vec3 c = plain + k * (shadowed - plain);
  vec3 e = exp2(pc[2].x * log2(max(c, vec3(1e-30))));
  o_colour = vec4(mix(vec3(0.0), e, greaterThan(c, vec3(0.0))), 1.0);
}
)");

// Eight weights serve 15 taps because the kernel is symmetric: c0.x for the centre, then one
// weight for each pair at distance 1 to 7. A flat image keeps its brightness only if the centre
// weight plus twice the other seven is 1. AXIS is pasted into T and has to be an expression in its
// parameter k.
#define OZU_BLUR_15(AXIS)                                                                                  \
  "in vec2 v_uv;\n"                                                                                        \
  "vec4 T(float k) { return vos_fetch(s0, v_uv, " AXIS "); }\n"                                            \
  "void main() {\n"                                                                                        \
  "  o_colour = pc[0].x * T(0.0) + pc[0].y * (T(-1.0) + T(1.0)) + pc[0].z * (T(-2.0) + T(2.0)) +\n"        \
  "             pc[0].w * (T(-3.0) + T(3.0)) + pc[1].x * (T(-4.0) + T(4.0)) + pc[1].y * (T(-5.0) + T(5.0)) +\n" \
  "             pc[1].z * (T(-6.0) + T(6.0)) + pc[1].w * (T(-7.0) + T(7.0));\n"                             \
  "}\n"

// Run one after the other, pixel 6 and 7 cover a 15 x 15 area with 30 fetches instead of 225.
const vos::gpu::ShaderSourceRegistrar kP6(kPixel, 6, "pixel 6 (15-tap horizontal blur)", OZU_BLUR_15("vec2(k, 0.0)"));
const vos::gpu::ShaderSourceRegistrar kP7(kPixel, 7, "pixel 7 (15-tap vertical blur)", OZU_BLUR_15("vec2(0.0, k)"));

// The factor 4 * (2 - alpha * alpha) falls from 8 at alpha 0 to 4 at alpha 1. As in pixel 0, the
// falloff is not clamped and rises again beyond |t| = 1.
const vos::gpu::ShaderSourceRegistrar kP8(kPixel, 8, "pixel 8 (flat glow, brightened falloff)", R"(
in vec4 v_colour;
in float v_t;
void main() {
  float f = 1.0 - abs(v_t);
  float f2 = f * f;
  o_colour = 4.0 * (2.0 - v_colour.a * v_colour.a) * v_colour * (f2 * f2);
}
)");

// The centre and its four diagonal neighbours count one fifth each, so a flat image is unchanged.
const vos::gpu::ShaderSourceRegistrar kP9(kPixel, 9, "pixel 9 (5-tap diagonal average)", R"(
in vec2 v_uv;
void main() {
  o_colour = 0.200000003 * (texture(s0, v_uv) + vos_fetch(s0, v_uv, vec2(1.0, 1.0)) +
                            vos_fetch(s0, v_uv, vec2(1.0, -1.0)) + vos_fetch(s0, v_uv, vec2(-1.0, -1.0)) +
                            vos_fetch(s0, v_uv, vec2(-1.0, 1.0)));
}
)");

// The weights add up to 76 and the sum is scaled by 1/76, so a flat image keeps its brightness.
// Changing a weight means changing that factor too. The centre alone counts 16/76, about 21
// percent. The loop indices 0..4 become texel offsets -2..2.
const vos::gpu::ShaderSourceRegistrar kP10(kPixel, 10, "pixel 10 (5x5 weighted blur)", R"(
in vec2 v_uv;
const float kWeights[25] = float[25](1.0, 2.0, 2.0, 2.0, 1.0,
                                     2.0, 4.0, 4.0, 4.0, 2.0,
                                     2.0, 4.0, 16.0, 4.0, 2.0,
                                     2.0, 4.0, 4.0, 4.0, 2.0,
                                     1.0, 2.0, 2.0, 2.0, 1.0);
void main() {
  vec4 sum = vec4(0.0);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x)
      sum += kWeights[y * 5 + x] * vos_fetch(s0, v_uv, vec2(float(x - 2), float(y - 2)));
  o_colour = sum * 0.0131578948;
}
)");

// Subtracts the threshold from the brightness but keeps the colour's proportions by scaling with
// (l - threshold) / l. Brightness 0.8 with threshold 0.6 leaves a quarter of the colour, times the
// scale in c1. The test on l avoids dividing by zero for black pixels.
const vos::gpu::ShaderSourceRegistrar kP11(kPixel, 11, "pixel 11 (brightness threshold)", R"(
in vec2 v_uv;
void main() {
  vec4 q = texture(s0, v_uv);
  float l = 0.333000004 * (q.r + q.g + q.b);
  o_colour = l > 0.0 ? q * max(l - pc[0].x, 0.0) * (1.0 / l) * pc[1].x : vec4(0.0);
}
)");

// Reads no inputs, which lets it pair with vertex 12.
const vos::gpu::ShaderSourceRegistrar kP12(kPixel, 12, "pixel 12 (flat colour)", R"(
void main() { o_colour = pc[0]; }
)");

// Differences between the right and left and between the lower and upper neighbours, taken per
// channel. abs makes rising and falling edges count alike: a horizontal difference of 0.1 alone
// gives 0.4, and a flat area gives 0.
const vos::gpu::ShaderSourceRegistrar kP13(kPixel, 13, "pixel 13 (edge magnitude)", R"(
in vec2 v_uv;
void main() {
  o_colour = 4.0 * (abs(vos_fetch(s0, v_uv, vec2(1.0, 0.0)) - vos_fetch(s0, v_uv, vec2(-1.0, 0.0))) +
                    abs(vos_fetch(s0, v_uv, vec2(0.0, 1.0)) - vos_fetch(s0, v_uv, vec2(0.0, -1.0))));
}
)");

// Texture coordinates come from gl_PointCoord, as the star layout has none; this works only when
// drawing points.
const vos::gpu::ShaderSourceRegistrar kP14(kPixel, 14, "pixel 14 (textured point sprites)", R"(
in vec4 v_colour;
void main() { o_colour = texture(s0, abs(gl_PointCoord)) * v_colour; }
)");

// Alpha is weighted like the colours, and the sum is not clamped here. The z and w of c0 are
// unused.
const vos::gpu::ShaderSourceRegistrar kP15(kPixel, 15, "pixel 15 (weighted sum of two textures)", R"(
in vec2 v_uv;
void main() { o_colour = texture(s0, v_uv) * pc[0].x + texture(s1, v_uv) * pc[0].y; }
)");

// The same code as pixel 3; the displacement is already in the coordinates that vertex 16 passes
// on.
const vos::gpu::ShaderSourceRegistrar kP16(kPixel, 16, "pixel 16 (image at displaced coordinates)", R"(
in vec2 v_uv;
void main() { o_colour = texture(s0, v_uv); }
)");

// Ignores the colour and t that vertex 0 passes on, so lines have the same tone across their whole
// width.
const vos::gpu::ShaderSourceRegistrar kP17(kPixel, 17, "pixel 17 (constant grey at half alpha)", R"(
void main() { o_colour = vec4(0.125, 0.125, 0.125, 0.5); }
)");

// The taps lie 0.05, 0.15 and 0.25 from the centre along both axes, in texture coordinates, so
// their reach does not depend on the image's resolution. The threshold is taken from the sum, not
// the average: a flat 0.1 gives 1.3, then 1.25, then 0.625 at full strength. The fade reaches 0 at
// |w| = 0.5.
const vos::gpu::ShaderSourceRegistrar kP18(kPixel, 18, "pixel 18 (13-tap cross sum with threshold)", R"(
in vec4 v_colour;
const vec2 kTaps[13] = vec2[13](vec2(0.0, 0.0),
                                vec2(0.0500000007, 0.0), vec2(-0.0500000007, 0.0),
                                vec2(0.0, 0.0500000007), vec2(0.0, -0.0500000007),
                                vec2(0.150000006, 0.0), vec2(-0.150000006, 0.0),
                                vec2(0.0, 0.150000006), vec2(0.0, -0.150000006),
                                vec2(0.25, 0.0), vec2(-0.25, 0.0),
                                vec2(0.0, 0.25), vec2(0.0, -0.25));
void main() {
  vec4 sum = vec4(0.0);
  for (int i = 0; i < 13; ++i) sum += texture(s0, v_colour.xy + kTaps[i]);
  o_colour = max(sum - 0.0500000007, vec4(0.0)) * 0.5 * clamp(1.0 - 2.0 * abs(v_colour.w), 0.0, 1.0);
}
)");

// The weights skip a component: c0.xyz belong to s0..s2 and c1.xyz to s3..s5, while both w are
// unused.
const vos::gpu::ShaderSourceRegistrar kP20(kPixel, 20, "pixel 20 (weighted sum of six textures)", R"(
in vec2 v_uv;
void main() {
  o_colour = texture(s0, v_uv) * pc[0].x + texture(s1, v_uv) * pc[0].y + texture(s2, v_uv) * pc[0].z +
             texture(s3, v_uv) * pc[1].x + texture(s4, v_uv) * pc[1].y + texture(s5, v_uv) * pc[1].z;
}
)");

// Weights are laid out as in pixel 20, but c1.z is not read here.
const vos::gpu::ShaderSourceRegistrar kP21(kPixel, 21, "pixel 21 (weighted sum of five textures)", R"(
in vec2 v_uv;
void main() {
  o_colour = texture(s0, v_uv) * pc[0].x + texture(s1, v_uv) * pc[0].y + texture(s2, v_uv) * pc[0].z +
             texture(s3, v_uv) * pc[1].x + texture(s4, v_uv) * pc[1].y;
}
)");

// The sprite layout has three colour components, so the colour's alpha is 1 and the texture's
// alpha passes unchanged.
const vos::gpu::ShaderSourceRegistrar kP23(kPixel, 23, "pixel 23 (texture times colour)", R"(
in vec2 v_uv;
in vec4 v_colour;
void main() { o_colour = texture(s0, v_uv) * v_colour; }
)");

// Squaring darkens middle tones and softens edges: 0.5 becomes 0.25, while 0 and 1 stay. Alpha is
// squared as well.
const vos::gpu::ShaderSourceRegistrar kP24(kPixel, 24, "pixel 24 (texture squared times colour: programs 24, 25)",
                                           R"(
in vec2 v_uv;
in vec4 v_colour;
void main() {
  vec4 q = texture(s0, v_uv);
  o_colour = q * q * v_colour;
}
)");

}  // namespace
}  // namespace ozu

#version 300 es
// The sky: a vertical gradient from _BottomColor to _TopColor over a quad (the "skyband"
// shape). The gradient spans the middle 1 / _GradientSpan of the quad; above and below it
// holds. The place in the gradient is interpolated, and eased per pixel, so that one quad
// of two triangles draws it: a software rasteriser shades whole 64-pixel tiles of one
// triangle faster than rows of thin ones.
layout(location = 0) in vec4 a_pos;
layout(location = 1) in vec2 a_uv;
uniform mat4 u_mvp;
uniform float _GradientSpan;
out float v_t;
void main() {
    v_t = (a_uv.y - 0.5) * max(_GradientSpan, 1.0) + 0.5;
    gl_Position = u_mvp * a_pos;
}

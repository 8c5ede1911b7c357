#version 300 es
// The sky: a vertical gradient from _BottomColor to _TopColor over a quad (the "skyband"
// shape). The gradient spans the middle 1 / _GradientSpan of the quad; above and below it
// holds. The place in the gradient is interpolated, and eased per pixel, so that one quad
// of two triangles draws it: a software rasteriser shades whole 64-pixel tiles of one
// triangle faster than rows of thin ones.
// The shape's vertex colour carries each corner's height in the quad (0 at the bottom, 1 at
// the top, opaque), and the place goes on as a colour does for the flat fills: a software
// rasteriser then sets up the sky's triangles and the fills' with one routine (it compiles
// one for each way shader inputs reach it, some milliseconds each, in the first frame).
layout(location = 0) in vec4 a_pos;
layout(location = 2) in vec4 a_color;
uniform mat4 u_mvp;
uniform float _GradientSpan;
out vec4 v_color;
void main() {
    v_color = (a_color - 0.5) * max(_GradientSpan, 1.0) + 0.5;
    gl_Position = u_mvp * a_pos;
}

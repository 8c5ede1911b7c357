#version 300 es
// The sky: a vertical gradient from _BottomColor to _TopColor, computed per vertex of a
// quad cut into rows (the "skyband" shape), so that each pixel only takes its colour. The
// gradient spans the middle 1 / _GradientSpan of the quad; above and below it holds.
layout(location = 0) in vec4 a_pos;
layout(location = 1) in vec2 a_uv;
uniform mat4 u_mvp;
uniform vec4 _TopColor;
uniform vec4 _BottomColor;
uniform float _GradientSpan;
out vec4 v_color;
void main() {
    float t = clamp((a_uv.y - 0.5) * max(_GradientSpan, 1.0) + 0.5, 0.0, 1.0);
    t = t * t * (3.0 - 2.0 * t);
    v_color = vec4(mix(_BottomColor.rgb, _TopColor.rgb, t), 1.0);
    gl_Position = u_mvp * a_pos;
}

#version 300 es
precision mediump float;
uniform vec4 _TopColor;
uniform vec4 _BottomColor;
uniform vec4 _Color;
in vec2 v_uv;
in vec4 v_color;
out vec4 fragColor;
void main() {
    float t = clamp(v_uv.y, 0.0, 1.0);
    // A gentle ease keeps the horizon band wider than a straight blend.
    t = t * t * (3.0 - 2.0 * t);
    fragColor = mix(_BottomColor, _TopColor, t) * v_color * _Color;
}

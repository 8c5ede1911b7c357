#version 300 es
precision mediump float;
uniform vec4 _TopColor;
uniform vec4 _BottomColor;
in float v_t;
out vec4 fragColor;
void main() {
    float t = clamp(v_t, 0.0, 1.0);
    t = t * t * (3.0 - 2.0 * t);
    fragColor = vec4(mix(_BottomColor.rgb, _TopColor.rgb, t), 1.0);
}

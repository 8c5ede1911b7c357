#version 300 es
precision mediump float;
uniform vec4 _TopColor;
uniform vec4 _BottomColor;
in vec4 v_color;  // the place in the gradient in r, g and b; a is past 1 (opaque)
out vec4 fragColor;
void main() {
    vec4 t = clamp(v_color, 0.0, 1.0);
    t = t * t * (3.0 - 2.0 * t);
    fragColor = vec4(mix(_BottomColor.rgb, _TopColor.rgb, t.rgb), t.a);
}

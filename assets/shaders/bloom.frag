#version 300 es
precision mediump float;
// Bloom: the blurred bright parts (_PreTex: the bright pass at quarter size, blurred down to
// 1/16 and back, the three levels summed), tinted and scaled, added onto the picture by
// blending (the material is additive).
uniform sampler2D _PreTex;
uniform vec4 _Tint;
uniform float _Intensity;
in vec2 v_uv;
out vec4 fragColor;
void main() {
    vec3 glow = texture(_PreTex, v_uv).rgb * 0.5;
    fragColor = vec4(glow * _Tint.rgb * _Intensity, 1.0);
}

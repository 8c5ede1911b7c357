#version 300 es
precision mediump float;
// Glow: the source plus its blurred bright parts (glow_pre.frag, at quarter size, bound as
// _PreTex), tinted and scaled. The bilinear upsampling softens it further.
uniform sampler2D _MainTex;
uniform sampler2D _PreTex;
uniform vec4 _Tint;
uniform float _Intensity;
in vec2 v_uv;
out vec4 fragColor;
void main() {
    vec3 src = texture(_MainTex, v_uv).rgb;
    vec3 glow = texture(_PreTex, v_uv).rgb;
    fragColor = vec4(src + glow * _Tint.rgb * _Intensity, 1.0);
}

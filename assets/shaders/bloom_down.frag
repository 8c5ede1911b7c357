#version 300 es
precision mediump float;
// Halves the bright parts: the centre and four diagonal bilinear taps (each the mean of
// four source pixels), as in the dual-filter blur.
uniform sampler2D _MainTex;
uniform vec4 _MainTex_TexelSize;  // of the source level
in vec2 v_uv;
out vec4 fragColor;
void main() {
    vec2 d = _MainTex_TexelSize.xy;
    vec3 sum = texture(_MainTex, v_uv).rgb * 4.0;
    sum += texture(_MainTex, v_uv + vec2(-d.x, -d.y)).rgb;
    sum += texture(_MainTex, v_uv + vec2(d.x, -d.y)).rgb;
    sum += texture(_MainTex, v_uv + vec2(-d.x, d.y)).rgb;
    sum += texture(_MainTex, v_uv + vec2(d.x, d.y)).rgb;
    fragColor = vec4(sum * 0.125, 1.0);
}

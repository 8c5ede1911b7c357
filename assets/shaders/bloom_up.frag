#version 300 es
precision mediump float;
// Doubles a blurred level with a tent of eight bilinear taps; blended one-plus-one onto
// the next larger level, so the levels add up.
uniform sampler2D _MainTex;
uniform vec4 _MainTex_TexelSize;  // of the source (smaller) level
in vec2 v_uv;
out vec4 fragColor;
void main() {
    vec2 d = _MainTex_TexelSize.xy;
    vec3 sum = texture(_MainTex, v_uv + vec2(-2.0 * d.x, 0.0)).rgb;
    sum += texture(_MainTex, v_uv + vec2(2.0 * d.x, 0.0)).rgb;
    sum += texture(_MainTex, v_uv + vec2(0.0, -2.0 * d.y)).rgb;
    sum += texture(_MainTex, v_uv + vec2(0.0, 2.0 * d.y)).rgb;
    sum += texture(_MainTex, v_uv + vec2(-d.x, -d.y)).rgb * 2.0;
    sum += texture(_MainTex, v_uv + vec2(d.x, -d.y)).rgb * 2.0;
    sum += texture(_MainTex, v_uv + vec2(-d.x, d.y)).rgb * 2.0;
    sum += texture(_MainTex, v_uv + vec2(d.x, d.y)).rgb * 2.0;
    fragColor = vec4(sum / 12.0, 1.0);
}

#version 300 es
precision mediump float;
// Glow: a soft-knee bright pass of a blurred neighbourhood, tinted, scaled and added
// onto the source. _Filter = (threshold, threshold - knee, 2 * knee, 0.25 / knee).
uniform sampler2D _MainTex;
uniform vec4 _MainTex_TexelSize;  // 1/w, 1/h, w, h
uniform vec4 _Filter;
uniform vec4 _Tint;
uniform float _Intensity;
in vec2 v_uv;
out vec4 fragColor;

vec3 BrightPass(vec3 c) {
    float br = max(c.r, max(c.g, c.b));
    float rq = clamp(br - _Filter.y, 0.0, _Filter.z);
    rq = _Filter.w * rq * rq;
    float contribution = max(rq, br - _Filter.x) / max(br, 0.00001);
    return c * contribution;
}

void main() {
    vec3 src = texture(_MainTex, v_uv).rgb;
    // One ring of eight taps around the pixel (a cheap wide blur in a single pass), with
    // the bright pass applied to each.
    vec2 px = _MainTex_TexelSize.xy * 6.0;
    vec3 sum = BrightPass(src) * 0.2;
    sum += BrightPass(texture(_MainTex, v_uv + vec2(px.x, 0.0)).rgb) * 0.1;
    sum += BrightPass(texture(_MainTex, v_uv - vec2(px.x, 0.0)).rgb) * 0.1;
    sum += BrightPass(texture(_MainTex, v_uv + vec2(0.0, px.y)).rgb) * 0.1;
    sum += BrightPass(texture(_MainTex, v_uv - vec2(0.0, px.y)).rgb) * 0.1;
    sum += BrightPass(texture(_MainTex, v_uv + px * 0.7071).rgb) * 0.1;
    sum += BrightPass(texture(_MainTex, v_uv - px * 0.7071).rgb) * 0.1;
    sum += BrightPass(texture(_MainTex, v_uv + vec2(px.x, -px.y) * 0.7071).rgb) * 0.1;
    sum += BrightPass(texture(_MainTex, v_uv + vec2(-px.x, px.y) * 0.7071).rgb) * 0.1;
    fragColor = vec4(src + sum * _Tint.rgb * _Intensity, 1.0);
}

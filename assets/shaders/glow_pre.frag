#version 300 es
precision mediump float;
// Glow, first pass at quarter size: the soft-knee bright pass of a blurred neighbourhood.
// _Filter = (threshold, threshold - knee, 2 * knee, 0.25 / knee).
uniform sampler2D _MainTex;
uniform vec4 _MainTex_TexelSize;  // of the full-size source: 1/w, 1/h, w, h
uniform vec4 _Filter;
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
    // A 3x3 tent of bilinear taps six source pixels apart covers a wide disc; the
    // bilinear upsampling in glow.frag widens it by another quarter-size texel.
    vec2 px = _MainTex_TexelSize.xy * 6.0;
    vec3 sum = BrightPass(texture(_MainTex, v_uv).rgb) * 0.25;
    sum += BrightPass(texture(_MainTex, v_uv + vec2(px.x, 0.0)).rgb) * 0.125;
    sum += BrightPass(texture(_MainTex, v_uv - vec2(px.x, 0.0)).rgb) * 0.125;
    sum += BrightPass(texture(_MainTex, v_uv + vec2(0.0, px.y)).rgb) * 0.125;
    sum += BrightPass(texture(_MainTex, v_uv - vec2(0.0, px.y)).rgb) * 0.125;
    sum += BrightPass(texture(_MainTex, v_uv + px).rgb) * 0.0625;
    sum += BrightPass(texture(_MainTex, v_uv - px).rgb) * 0.0625;
    sum += BrightPass(texture(_MainTex, v_uv + vec2(px.x, -px.y)).rgb) * 0.0625;
    sum += BrightPass(texture(_MainTex, v_uv + vec2(-px.x, px.y)).rgb) * 0.0625;
    fragColor = vec4(sum, 1.0);
}

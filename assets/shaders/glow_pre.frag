#version 300 es
precision mediump float;
// Glow, first pass at quarter size: the soft-knee bright pass. Four bilinear taps a source
// pixel off the centre of each 4x4 block average all sixteen of its pixels.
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
    vec2 d = _MainTex_TexelSize.xy;
    vec3 sum = BrightPass(texture(_MainTex, v_uv + vec2(-d.x, -d.y)).rgb);
    sum += BrightPass(texture(_MainTex, v_uv + vec2(d.x, -d.y)).rgb);
    sum += BrightPass(texture(_MainTex, v_uv + vec2(-d.x, d.y)).rgb);
    sum += BrightPass(texture(_MainTex, v_uv + vec2(d.x, d.y)).rgb);
    fragColor = vec4(sum * 0.25, 1.0);
}

#version 300 es
precision mediump float;
// Glow: the source plus its blurred bright parts (_PreTex: the bright pass at quarter size,
// blurred down to 1/8 and back, the two levels summed), tinted and scaled. The source
// is the same size as the target, so its pixel is fetched as it is, without filtering.
uniform sampler2D _MainTex;
uniform sampler2D _PreTex;
uniform vec4 _Tint;
uniform float _Intensity;
in vec2 v_uv;
out vec4 fragColor;
void main() {
    vec3 src = texelFetch(_MainTex, ivec2(gl_FragCoord.xy), 0).rgb;
    vec3 glow = texture(_PreTex, v_uv).rgb * 0.5;
    fragColor = vec4(src + glow * _Tint.rgb * _Intensity, 1.0);
}

#version 300 es
precision mediump float;
// The sky: a vertical gradient from _BottomColor to _TopColor, with the scrolling star
// texture (alpha) showing through where the sky is dark. Drawn opaque.
uniform sampler2D _MainTex;
uniform vec4 _TopColor;
uniform vec4 _BottomColor;
in vec2 v_uv;
in vec4 v_color;
in vec2 v_sky;
out vec4 fragColor;
void main() {
    float t = clamp(v_sky.y, 0.0, 1.0);
    t = t * t * (3.0 - 2.0 * t);
    vec3 sky = mix(_BottomColor.rgb, _TopColor.rgb, t);
    float lum = dot(_TopColor.rgb, vec3(0.299, 0.587, 0.114));
    float night = 1.0 - smoothstep(0.06, 0.3, lum);
    vec4 star = texture(_MainTex, v_uv);
    sky += star.rgb * (star.a * night * (0.25 + 0.75 * t));
    fragColor = vec4(sky * v_color.rgb, 1.0);
}

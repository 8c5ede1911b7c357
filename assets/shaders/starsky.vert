#version 300 es
// The sky quad: v_sky is the quad's own 0..1 coordinate (the gradient), v_uv the scrolled
// and tiled star coordinate.
layout(location = 0) in vec4 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform mat4 u_mvp;
uniform vec4 _MainTex_ST;  // xy scale, zw offset
out vec2 v_uv;
out vec4 v_color;
out vec2 v_sky;
void main() {
    v_sky = a_uv;
    v_uv = a_uv * _MainTex_ST.xy + _MainTex_ST.zw;
    v_color = a_color;
    gl_Position = u_mvp * a_pos;
}

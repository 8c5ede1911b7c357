#version 300 es
// Untextured fills: vertex colour only (flat sprites, outlines, opaque meshes).
layout(location = 0) in vec4 a_pos;
layout(location = 2) in vec4 a_color;
uniform mat4 u_mvp;
out vec4 v_color;
void main() {
    v_color = a_color;
    gl_Position = u_mvp * a_pos;
}

#version 150 core
in vec2 uv;
uniform sampler2D numbertex;
uniform vec3 col;
uniform float backdrop;
out vec4 fragColor;
// A glyph in the colour given, or (backdrop 1) its whole cell in black, laid under glyphs that cross other drawing.
void main(){
	fragColor = mix(vec4(texture(numbertex,uv).r)*vec4(col,1), vec4(0,0,0,1), backdrop);
}
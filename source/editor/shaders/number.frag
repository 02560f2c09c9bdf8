#version 150 core
in vec2 uv;
uniform sampler2D numbertex;
uniform vec3 col;
out vec4 fragColor;
void main(){
	fragColor = vec4(texture(numbertex,uv).r)*vec4(col,1);
}
#version 150 core
in vec2 aPos;
uniform float banner;
uniform vec2 size;
uniform vec2 pos;
uniform vec2 index;
uniform int length;
out vec2 uv;
void main(){
	gl_Position = vec4(aPos.x*size.x*length+pos.x,(aPos.y*size.y+(1-pos.y))*(1-banner)+banner,0,1);
	uv = (aPos+index)*vec2(.0625*length,.5);
}
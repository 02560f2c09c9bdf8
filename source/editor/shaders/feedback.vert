#version 150 core
in vec2 aPos;
uniform float pitch;
uniform float banner;
out vec2 uv;
out vec2 ruv;
void main(){
	gl_Position = vec4(vec2(aPos.x,aPos.y*(1-banner))*2-1,0,1);
	ruv = aPos;
	uv = vec2(
		(aPos.x-.5)*cos(pitch)-(aPos.y-.5)*sin(pitch),
		(aPos.x-.5)*sin(pitch)+(aPos.y-.5)*cos(pitch))+.5;
}
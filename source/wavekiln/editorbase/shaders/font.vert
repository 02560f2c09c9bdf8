#version 150 core
in vec2 aPos;
uniform vec4 pos;
uniform vec4 texpos;
out vec2 uv;
void main(){
	gl_Position = vec4((aPos*pos.zw+pos.xy)*2-1,0,1);
	gl_Position.y *= -1;
	uv = (aPos*texpos.zw+texpos.xy);
	uv.y = 1-uv.y;
}
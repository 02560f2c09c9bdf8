#version 150 core
in vec2 aPos;
uniform float banner;
uniform vec2 knobscale;
uniform vec2 knobpos;
out vec2 uv;
void main(){
	// on the window, whose scene lies above the notice strip
	gl_Position = vec4((aPos*knobscale+knobpos)*vec2(1,1-banner)+vec2(0,banner),0,1);
	uv = (aPos-.5)*2;
}

#version 150 core
in vec2 uv;
uniform sampler2D basetex;
uniform float r;
uniform float gb;
uniform float dpi;
out vec4 fragColor;
void main(){
	vec4 col = texture(basetex,uv);
	col.r /= col.a;
	col.gba = max(min((col.gba-.5)*dpi+.5,1),0);
	fragColor = vec4(0);
	if(col.r <= (r+.033)) {
		if(col.r >= (r-.03))
			fragColor = vec4(gb>.5?col.g:col.b,0,1,col.a);
		else if(col.r >= (r-.031))
			fragColor = vec4(0,0,1,col.a);
		if(col.r >= .7) fragColor.g = fragColor.r;
	}
}
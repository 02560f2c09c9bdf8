#version 150 core
in vec2 uv;
uniform sampler2D basetex;
uniform float websiteht;
uniform float dpi;
out vec4 fragColor;
void main(){
	vec4 col = texture(basetex,uv);
	col.r /= col.a;
	col.ga = max(min((col.ga-.5)*dpi+.5,1),0);
	fragColor = vec4(0);
	if(col.r >= .85)
		fragColor = vec4(vec2(col.g*(1-max(min((texture(basetex,vec2(min(uv.x+websiteht,.3),uv.y)).b-.5)*dpi+.5,1),0)*.5)),1,col.a);
}
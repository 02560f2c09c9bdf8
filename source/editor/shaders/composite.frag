#version 150 core
in vec2 uv;
uniform sampler2D feedbacktex;
uniform sampler2D maintex;
uniform float wet;
uniform float reverse;
out vec4 fragColor;
void main(){
	vec4 col = texture(maintex,uv);
	fragColor = vec4(vec3(col.r),1);
	if(col.g < 1)
		fragColor = fragColor*col.b+texture(feedbacktex,uv)*vec4(vec3(wet),1)*(1-col.b);
	fragColor = vec4(abs(fragColor.rgb*fragColor.a-vec3(pow(reverse,.5),reverse,pow(reverse,2.))),1);
}
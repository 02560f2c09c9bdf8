#version 150 core
in vec2 uv;
uniform sampler2D feedbacktex;
uniform sampler2D maintex;
uniform float wet;
uniform float reverse;
out vec4 fragColor;
// EXACT: the buffers have the scene's size in pixels, so each pixel reads its own texel whole (what filtering at a
// texel's centre gives, without a software renderer's cost of filtering).
#ifdef EXACT
#define READ(tex) texelFetch(tex,ivec2(uv*vec2(textureSize(tex,0))),0)
#else
#define READ(tex) texture(tex,uv)
#endif
void main(){
	vec4 col = READ(maintex);
	fragColor = vec4(vec3(col.r),1);
	if(col.g < 1)
		fragColor = fragColor*col.b+READ(feedbacktex)*vec4(vec3(wet),1)*(1-col.b);
	fragColor = vec4(abs(fragColor.rgb*fragColor.a-vec3(pow(reverse,.5),reverse,pow(reverse,2.))),1);
}

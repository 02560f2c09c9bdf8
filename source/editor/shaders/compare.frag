#version 150 core
uniform sampler2D a;
uniform sampler2D b;
out vec4 fragColor;
// Passes only where two pictures of the same size differ: an occlusion query counts those pixels.
void main(){
	ivec2 p = ivec2(gl_FragCoord.xy);
	if(texelFetch(a,p,0) == texelFetch(b,p,0)) discard;
	fragColor = vec4(1);
}

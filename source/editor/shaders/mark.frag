#version 150 core
in vec2 uv;
uniform vec4 colour;
uniform vec2 knobscale;
out vec4 fragColor;
void main(){
	// a dot in the host's colour, with a dark edge that keeps it apart from white rims and labels
	float d = sqrt(uv.x*uv.x+uv.y*uv.y);
	float sharp = 100*knobscale.y;
	float inside = clamp((1-d)*sharp,0,1);
	float core = clamp((.78-d)*sharp,0,1);
	fragColor = vec4(colour.rgb*core,inside*colour.a);
}

#version 150 core
in vec2 uv;
uniform int hoverstate;
uniform float thickness;
uniform float lineheight;
uniform vec2 knobscale;
uniform float circle;
uniform float bright;
uniform int dark;
uniform int tick;
out vec4 fragColor;
void main(){
	float d = 0;
	if(tick > 0) {
		// where a host's modulation takes the knob: a stroke thinner than the pointer, from half way out to the rim
		float along = step(thickness*.5,uv.y)*step(uv.y,thickness+.02);
		fragColor = vec4(1,1,1,clamp(((1-thickness)*.25-abs(uv.x))*100*knobscale.y+.5,0,1)*along);
		return;
	}
	if(circle > .5) {
		d = sqrt(uv.y*uv.y+uv.x*uv.x);
		if((1-d) > (d-thickness)) {
			float y = uv.y;
			if(y > 0) y = max(y-lineheight,0);
			d = max(d-thickness,0)*100*knobscale.y+max(1-sqrt(y*y+uv.x*uv.x)*2/(1-thickness),0)*2.5;
			fragColor = vec4(min(d,1),1,1,1);
		} else fragColor = vec4(1,1,1,min((1-d)*100*knobscale.y,1));
	} else {
		float y = uv.y;
		if(y > 0) y = max(y-lineheight,0);
		fragColor = vec4(1,1,1,min(max(1-sqrt(y*y+uv.x*uv.x)*2/(1-thickness),0)*2.5,1));
	}
	fragColor.r = 1-(1-fragColor.r)*bright;
	if(dark > .5) fragColor = vec4(fragColor.r,fragColor.r,fragColor.r,fragColor.a);
}
#version 150 core
in vec2 uv;
uniform sampler2D tex;
uniform int channel;
uniform vec2 res;
uniform float smoot;
uniform float dpi;
uniform vec4 bg;
uniform vec4 fg;
out vec4 fragColor;
void main(){
	vec2 nuv = uv;
	if(dpi > 1 && smoot < .5) {
		nuv *= res;
		if(mod(nuv.x,1)>.5) nuv.x = floor(nuv.x)+(1-min((1-mod(nuv.x,1))*dpi*2,.5));
		else nuv.x = floor(nuv.x)+min(mod(nuv.x,1)*dpi*2,.5);
		if(mod(nuv.y,1)>.5) nuv.y = floor(nuv.y)+(1-min((1-mod(nuv.y,1))*dpi*2,.5));
		else nuv.y = floor(nuv.y)+min(mod(nuv.y,1)*dpi*2,.5);
		nuv /= res;
	}
	float text = 0;
	if(channel == 1)
		text = texture(tex,nuv).g;
	else if(channel == 2)
		text = texture(tex,nuv).b;
	else
		text = texture(tex,nuv).r;
	if(dpi > 1 && smoot > .5)
		text = (text-.5)*dpi+.5;
	fragColor = text*fg+(1-text)*bg;
}
#version 150 core
in vec2 uv;
in vec2 ruv;
uniform sampler2D feedbacktex;
uniform sampler2D maintex;
uniform vec4 time;
uniform float feedback;
uniform float lowpass;
uniform float chew;
uniform float ratio;
uniform vec2 res;
out vec4 fragColor;
vec2 hash(vec2 x) {
	const vec2 k = vec2(0.3183099, 0.3678794);
	x = x*k + k.yx;
	return -1.0 + 2.0*fract(16.0*k*fract(x.x*x.y*(x.x+x.y)));
}
float noise(in vec2 p){
	vec2 i = floor(p);
	vec2 f = fract(p);

	vec2 u = f*f*(3.0 - 2.0*f);

	return mix(mix(dot(hash(i + vec2(0.0,0.0)), f - vec2(0.0,0.0)),
				   dot(hash(i + vec2(1.0,0.0)), f - vec2(1.0,0.0)), u.x),
			   mix(dot(hash(i + vec2(0.0,1.0)), f - vec2(0.0,1.0)),
				   dot(hash(i + vec2(1.0,1.0)), f - vec2(1.0,1.0)), u.x), u.y);
}
vec4 sample(in sampler2D tex, in vec2 puv) {
	if(puv.x < 0 || puv.x > 1 || puv.y < 0 || puv.y > 1) return vec4(0,0,0,1);
	else return texture(tex,puv)*min(puv.x*res.x,1)*min(puv.y*res.y,1)*min((1-puv.x)*res.x,1)*min((1-puv.y)*res.y,1);
}
// Compiled in variants: a software renderer runs both sides of every branch, so what a setting leaves out is left
// out of the program. CHEW: the chew knob is up. SPLIT: the two sides read different places (ping-pong off centre).
// LOWPASS: the lowpass knob is up. LOOPSAME: the loop's two reads share one time (z equals w). LOOPASINPUT: the loop
// reads where the input does (z equals x, w equals y). Equal times written as one let the compiler work out a
// reading place once for every read that shares it. Each variant draws what the whole program draws for the settings
// it serves.
#ifdef LOOPASINPUT
#define TZ time.x
#define TW time.y
#else
#define TZ time.z
#define TW time.w
#endif
#ifdef LOOPSAME
#undef TW
#define TW TZ
#endif
void main(){
	vec2 nuv = uv;
#ifdef CHEW
	nuv += vec2(noise(ruv*4),noise((ruv+2)*4))*chew;
#endif
	vec2 col1 = sample(maintex,nuv+vec2(time.x*ratio,time.x)).rg;
#ifdef SPLIT
	vec2 col2 = sample(maintex,nuv+vec2(time.y*ratio,time.y)).rg;
#else
	vec2 col2 = col1;
#endif
	fragColor   = sample(feedbacktex,nuv+vec2(TZ*ratio,TZ));
#if defined(SPLIT) || defined(LOWPASS)
	fragColor.g = sample(feedbacktex,nuv+vec2((TW-.004*lowpass)*ratio,TW)).g;
#endif
#ifdef LOWPASS
	fragColor.r = fragColor.r*.5+sample(feedbacktex,nuv+vec2((TZ+.008*lowpass)*ratio,TZ)).r*.5;
	fragColor.g = fragColor.g*.5+sample(feedbacktex,nuv+vec2((TW+.004*lowpass)*ratio,TW)).g*.5;
	fragColor.b = fragColor.b*.5+sample(feedbacktex,nuv+vec2((TZ-.008*lowpass)*ratio,TZ)).b*.5;
#endif
	fragColor   = vec4(vec3(col1.r,col2.r,col1.r)*vec3(col1.g,col2.g,col1.g)+(1-vec3(col1.g,col2.g,col1.g))*feedback*fragColor.rgb,1);
}

#version 150 core
in vec2 aPos;
void main(){
	gl_Position = vec4(aPos*2-1,0,1);
}

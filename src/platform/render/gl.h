#pragma once
// OpenGL for the renderer's own sources: desktop GL 3.3 core here, GLES 3.0 on the phone build
// and WebGL 2 (GLES 3.0 with GLSL ES 3.00) in the browser. Only src/platform/render includes this.
#if defined(__ANDROID__) || defined(__EMSCRIPTEN__)
#define RR_GLES 1
#include <GLES3/gl3.h>
#else
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#endif

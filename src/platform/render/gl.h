#pragma once
// OpenGL for the renderer's own sources: desktop GL 3.3 core here, GLES 3.0 on the phone build.
// Only src/platform/render includes this.
#if defined(__ANDROID__)
#include <GLES3/gl3.h>
#else
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#endif

/*
 * Builds a linked program from two shader sources, trying the binary cache before the compiler. A
 * cache hit ends the build; otherwise both shaders are compiled and linked, and the result is
 * offered to the cache. On a fresh object a failed build leaves the id at 0, which the destructor
 * and Uniform treat as no program.
 */
#include "platform/render/GlProgram.h"

#include "platform/core/Log.h"

#include "platform/render/Gl.h"
#include "platform/render/GlProgramCache.h"

#include <cstdio>
#include <vector>

namespace Platform {

namespace {
GLuint Compile(GLenum kind, const char* source) {
    const GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        // The length counts the closing null and is 0 without a log; the buffer then still holds
        // one zero byte to print.
        std::vector<char> log(static_cast<std::size_t>(len > 0 ? len : 1));
        glGetShaderInfoLog(s, static_cast<GLsizei>(log.size()), nullptr, log.data());
        Log::Error("shader compile failed: %s", log.data());
        glDeleteShader(s);
        return 0;
    }
    return s;
}
} // namespace

GlProgram::~GlProgram() {
    if (id_)
        glDeleteProgram(id_);
}

bool GlProgram::Build(const char* vertexSource, const char* fragmentSource, GlProgramCache* cache) {
    if (cache && cache->keeping()) {
        id_ = glCreateProgram();
        if (cache->Load(id_, vertexSource, fragmentSource))
            return true;
        glDeleteProgram(id_);
        id_ = 0;
    }
    const GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource);
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource);
    // Both kinds are compiled before this check, so one build logs the errors of both; a shader
    // that did compile is freed here.
    if (!vs || !fs) {
        if (vs)
            glDeleteShader(vs);
        if (fs)
            glDeleteShader(fs);
        return false;
    }
    id_ = glCreateProgram();
    glAttachShader(id_, vs);
    glAttachShader(id_, fs);
#if !defined(__EMSCRIPTEN__)
    // The hint must be set before the link to count for it.
    if (cache && cache->keeping())
        glProgramParameteri(id_, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
#endif
    glLinkProgram(id_);
    // An attached shader is only marked here; GL frees it together with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(id_, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(id_, sizeof log, nullptr, log);
        Log::Error("shader link failed: %s", log);
        glDeleteProgram(id_);
        id_ = 0;
        return false;
    }
    if (cache)
        cache->Keep(id_, vertexSource, fragmentSource);
    return true;
}

int GlProgram::Uniform(const char* name) const {
    return id_ ? glGetUniformLocation(id_, name) : -1;
}

} // namespace Platform

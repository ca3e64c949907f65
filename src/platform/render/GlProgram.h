#pragma once
// A linked GLSL ES program (needs a current GL context).
#include <string>

namespace Platform {

class GlProgram {
public:
    GlProgram() = default;
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;
    // Compiles and links; on failure prints the log to stderr and returns false.
    bool Build(const char* vertexSource, const char* fragmentSource);
    unsigned id() const { return id_; }
    int Uniform(const char* name) const;

private:
    unsigned id_ = 0;
};

} // namespace Platform

#pragma once
// A linked GLSL ES program (needs a current GL context).
#include <string>

namespace Platform {

class GlProgramCache;

class GlProgram {
public:
    GlProgram() = default;
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;
    // Compiles and links; on failure prints the log to stderr and returns false. With a cache,
    // links from the binary it keeps for these sources instead when it has one the driver takes,
    // and otherwise hands it the binary of the program compiled here.
    bool Build(const char* vertexSource, const char* fragmentSource, GlProgramCache* cache = nullptr);
    unsigned id() const { return id_; }
    int Uniform(const char* name) const;

private:
    unsigned id_ = 0;
};

} // namespace Platform

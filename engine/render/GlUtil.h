#pragma once
// Small OpenGL helpers shared by the renderer's passes: shader programs with
// cached uniform locations, and meshes uploaded once.

#include <string>
#include <unordered_map>

#include "engine/render/GL.h"
#include "engine/render/Meshes.h"

namespace engine::render {

class GlProgram {
 public:
  GlProgram() = default;
  ~GlProgram();
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;

  // Compiles and links; false (and the compiler's words in error) on failure.
  bool Build(const char* vertexSource, const char* fragmentSource, std::string* error);
  void Use() const { glUseProgram(id_); }
  GLint Uniform(const char* name);
  GLuint id() const { return id_; }

 private:
  GLuint id_ = 0;
  std::unordered_map<std::string, GLint> uniforms_;
};

// A triangle mesh on the GPU: position (location 0) and normal (location 1).
class GpuMesh {
 public:
  GpuMesh() = default;
  ~GpuMesh();
  GpuMesh(const GpuMesh&) = delete;
  GpuMesh& operator=(const GpuMesh&) = delete;

  void Upload(const MeshData& mesh);
  void Draw() const;
  bool empty() const { return count_ == 0; }

 private:
  GLuint vao_ = 0, vbo_ = 0, ibo_ = 0;
  GLsizei count_ = 0;
};

// Logs the first OpenGL errors raised since the last check, with where.
void CheckGlErrors(const char* where);

}  // namespace engine::render

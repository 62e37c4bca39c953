/*
 * Wraps shader programs and indexed meshes in objects that own their OpenGL names and delete them
 * on destruction. A program is built from two sources and then asked for uniform locations, which
 * it caches by name; a mesh is uploaded and then drawn from its vertex array. A context must be
 * current for all of this, the destructors of built objects included.
 */
#include "engine/render/GlUtil.h"

#include <vector>

#include "engine/Log.h"
#include "engine/Text.h"

namespace engine::render {
namespace {

// Returns a shader the caller must delete, or 0 with the log in error when that is given.
GLuint Compile(GLenum kind, const char* source, std::string* error) {
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char buffer[2048] = {};
    glGetShaderInfoLog(shader, sizeof buffer - 1, nullptr, buffer);
    if (error) *error = Cat(kind == GL_VERTEX_SHADER ? "vertex" : "fragment", " shader: ", buffer);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

GlProgram::~GlProgram() {
  if (id_) glDeleteProgram(id_);
}

bool GlProgram::Build(const char* vertexSource, const char* fragmentSource, std::string* error) {
  GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource, error);
  if (!vs) return false;
  GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource, error);
  if (!fs) {
    glDeleteShader(vs);
    return false;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // Attached shaders are merely marked here; OpenGL frees them together with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char buffer[2048] = {};
    glGetProgramInfoLog(program, sizeof buffer - 1, nullptr, buffer);
    if (error) *error = Cat("shader link: ", buffer);
    glDeleteProgram(program);
    return false;
  }
  // The old program is replaced only after a successful link, so a failed Build leaves it usable.
  if (id_) glDeleteProgram(id_);
  id_ = program;
  // Locations belong to one linked program and mean nothing in the next.
  uniforms_.clear();
  return true;
}

GLint GlProgram::Uniform(const char* name) {
  auto it = uniforms_.find(name);
  if (it != uniforms_.end()) return it->second;
  GLint location = glGetUniformLocation(id_, name);
  // A missing name is cached as -1 as well, which glUniform calls silently ignore.
  uniforms_.emplace(name, location);
  return location;
}

GpuMesh::~GpuMesh() {
  if (ibo_) glDeleteBuffers(1, &ibo_);
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
}

void GpuMesh::Upload(const MeshData& mesh) {
  std::vector<float> interleaved;
  interleaved.reserve(mesh.positions.size() * 6);
  for (size_t i = 0; i < mesh.positions.size(); ++i) {
    const Vector3& p = mesh.positions[i];
    // Vertices without a normal of their own get one pointing up.
    Vector3 n = i < mesh.normals.size() ? mesh.normals[i] : Vector3(0, 1, 0);
    interleaved.insert(interleaved.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
  }
  if (!vao_) glGenVertexArrays(1, &vao_);
  if (!vbo_) glGenBuffers(1, &vbo_);
  if (!ibo_) glGenBuffers(1, &ibo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)), interleaved.data(),
               GL_STATIC_DRAW);
  // The vertex array must be bound here because it records the index buffer; Draw then needs to
  // bind nothing else.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)),
               mesh.indices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  // A vertex is six floats, 24 bytes, with the normal starting at byte 12.
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
  glBindVertexArray(0);
  count_ = static_cast<GLsizei>(mesh.indices.size());
}

void GpuMesh::Draw() const {
  // Also covers a mesh that was never uploaded.
  if (!count_) return;
  glBindVertexArray(vao_);
  glDrawElements(GL_TRIANGLES, count_, GL_UNSIGNED_INT, nullptr);
}

void CheckGlErrors(const char* where) {
  // Each glGetError call takes one error off; the limit keeps a context that goes on reporting
  // errors from looping forever.
  for (int i = 0; i < 4; ++i) {
    GLenum e = glGetError();
    if (e == GL_NO_ERROR) return;
    Log::Warning(Cat("OpenGL error 0x", [&] {
      char b[16];
      snprintf(b, sizeof b, "%04x", e);
      return std::string(b);
    }(), " in ", where));
  }
}

}  // namespace engine::render

// OpenGL meshes (a vertex array with up to three buffers), index buffers and draws.
#include "base/errors.h"
#include "gpu/gl_api.h"
#include "gpu/gl_internal.h"

namespace mirsel {

using namespace gl;

namespace {

// Builds meshes as OpenGL vertex arrays, fills their buffers and issues the draws. newMesh records
// the attribute layout in the vertex array; the setMesh functions then supply storage, and the
// draw functions bind the array and read through that layout. Instance attributes are re-pointed
// when a draw starts at another record, and the mesh remembers where they point. Non-instanced
// draws consult the current mesh recorded in glState. Index data comes from the mesh's own buffer
// or from a separate GpuBuffer lent to one draw.
GlMesh& glMesh(const GpuMesh& m) { return static_cast<GlMesh&>(*m); }

// With a buffer bound, OpenGL takes its pointer arguments as byte offsets into that buffer, so the
// number is dressed up as a pointer and never dereferenced.
const void* byteOffset(int64_t offset) {
  return reinterpret_cast<const void*>(static_cast<uintptr_t>(offset));
}

// Points take the default branch, as does a kind not listed here.
GLenum drawMode(PrimitiveKind kind) {
  switch (kind) {
    case PrimitiveKind::lines: return GL_LINES;
    case PrimitiveKind::triangles: return GL_TRIANGLES;
    case PrimitiveKind::triangleStrip: return GL_TRIANGLE_STRIP;
    case PrimitiveKind::triangleFan: return GL_TRIANGLE_FAN;
    default: return GL_POINTS;
  }
}

GLenum usageHint(BufferUsage usage) {
  switch (usage) {
    case BufferUsage::dynamic: return GL_DYNAMIC_DRAW;
    case BufferUsage::stream: return GL_STREAM_DRAW;
    default: return GL_STATIC_DRAW;
  }
}

// Writes into the bound vertex array and captures the buffer then bound to GL_ARRAY_BUFFER, so
// both must be bound first. base shifts the whole layout: an attribute at offset 12 with base 320
// is read from byte 332. Raises OverflowError when the sum leaves 32 bits.
void setAttribPointer(const VertexAttr& attr, int32_t stride, int32_t base) {
  int32_t offset = checkedAdd32(attr.offset, base);
  GLuint location = static_cast<GLuint>(attr.location);
  switch (attr.kind) {
    case VertexAttrKind::uint16:
      glVertexAttribIPointer(location, attr.components, GL_UNSIGNED_SHORT, stride, byteOffset(offset));
      break;
    case VertexAttrKind::unorm8:
      // GL_TRUE normalises the bytes, so 255 arrives in the shader as 1.0 and 0 as 0.0.
      glVertexAttribPointer(location, attr.components, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                            byteOffset(offset));
      break;
    default:
      glVertexAttribPointer(location, attr.components, GL_FLOAT, GL_FALSE, stride, byteOffset(offset));
      break;
  }
}

// OpenGL 3.3 has no base-instance draws: the instance attributes are made to start at record first.
void bindInstanceBase(GlMesh& mesh, int32_t first) {
  if (first == mesh.instanceBase) return;
  // With a stride of 32, starting at record 10 gives a base of 320 bytes, which is added to each
  // attribute's own offset.
  int32_t base = checkedMul32(first, mesh.instanceStride);
  // The attribute pointers remember the buffer bound at the time of the call, so the instance
  // buffer has to be bound before they are set again.
  glBindBuffer(GL_ARRAY_BUFFER, mesh.instanceBuffer);
  for (const VertexAttr& a : mesh.instanceAttrs) setAttribPointer(a, mesh.instanceStride, base);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  mesh.instanceBase = first;
}

// Binds the mesh's vertex array with its instance attributes starting at record `first`; on an
// offset out of range no vertex array stays bound.
void bindForInstances(GlMesh& mesh, int32_t first) {
  // The vertex array goes first because bindInstanceBase changes the attribute pointers of
  // whichever array is bound.
  glBindVertexArray(mesh.vertexArray);
  try {
    bindInstanceBase(mesh, first);
  } catch (...) {
    glBindVertexArray(0);
    throw;
  }
}

}  // namespace

// Creates the names and the layout only; the buffers have no storage until the setMesh functions
// give them some. A buffer is made only for a part the mesh has, and the others keep the name 0.
// OverflowError from an attribute offset leaves no mesh behind.
GpuMesh GlBackend::newMesh(int32_t stride, const std::vector<VertexAttr>& attrs,
                           int32_t instanceStride, const std::vector<VertexAttr>& instanceAttrs,
                           bool indexed) {
  auto mesh = std::make_shared<GlMesh>();
  // Stride and attributes are kept because bindInstanceBase has to set the pointers again for
  // every new first record.
  mesh->instanceStride = instanceStride;
  mesh->instanceAttrs = instanceAttrs;
  glGenVertexArrays(1, &mesh->vertexArray);
  glBindVertexArray(mesh->vertexArray);
  try {
    if (!attrs.empty()) {
      glGenBuffers(1, &mesh->vertexBuffer);
      glBindBuffer(GL_ARRAY_BUFFER, mesh->vertexBuffer);
      for (const VertexAttr& a : attrs) {
        glEnableVertexAttribArray(static_cast<GLuint>(a.location));
        setAttribPointer(a, stride, 0);
      }
    }
    if (!instanceAttrs.empty()) {
      glGenBuffers(1, &mesh->instanceBuffer);
      glBindBuffer(GL_ARRAY_BUFFER, mesh->instanceBuffer);
      for (const VertexAttr& a : instanceAttrs) {
        glEnableVertexAttribArray(static_cast<GLuint>(a.location));
        setAttribPointer(a, instanceStride, 0);
        // A divisor of 1 advances the attribute once per instance instead of once per vertex.
        glVertexAttribDivisor(static_cast<GLuint>(a.location), 1);
      }
    }
  } catch (...) {
    // A half-made mesh goes with its buffers; the caller gets none.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // destroyMesh skips names that are still 0, so it fits a mesh at any stage. GlMesh has no
    // destructor that would delete them.
    destroyMesh(mesh);
    throw;
  }
  if (indexed) {
    glGenBuffers(1, &mesh->indexBuffer);
    // This binding is stored in the vertex array, so it must be made while the array is still
    // bound; draws then find the indices without binding them again.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh->indexBuffer);
  }
  glBindVertexArray(0);
  if (!attrs.empty() || !instanceAttrs.empty()) glBindBuffer(GL_ARRAY_BUFFER, 0);
  return mesh;
}

// Replaces the whole storage. The attribute pointers refer to the buffer by name, so the layout
// set in newMesh stays valid. The mesh must have been made with vertex attributes, or there is no
// buffer to fill.
void GlBackend::setMeshVertices(const GpuMesh& m, const void* data, int32_t length,
                                BufferUsage usage) {
  glBindBuffer(GL_ARRAY_BUFFER, glMesh(m).vertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, length, data, usageHint(usage));
}

void GlBackend::setMeshInstances(const GpuMesh& m, const void* data, int32_t length,
                                 BufferUsage usage) {
  glBindBuffer(GL_ARRAY_BUFFER, glMesh(m).instanceBuffer);
  glBufferData(GL_ARRAY_BUFFER, length, data, usageHint(usage));
}

// Overwrites from byte 0 without reallocating, so length must fit in the storage that
// setMeshInstances last gave.
void GlBackend::updateMeshInstances(const GpuMesh& m, const void* data, int32_t length) {
  glBindBuffer(GL_ARRAY_BUFFER, glMesh(m).instanceBuffer);
  glBufferSubData(GL_ARRAY_BUFFER, 0, length, data);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void GlBackend::setMeshIndices(const GpuMesh& m, const uint32_t* indices, int32_t count,
                               BufferUsage usage) {
  GlMesh& mesh = glMesh(m);
  // The element-array binding belongs to the bound vertex array; binding the mesh's own first
  // keeps the index buffer out of another mesh's array.
  glBindVertexArray(mesh.vertexArray);
  int32_t bytes;
  try {
    // Four bytes per index: 6 indices take 24 bytes, and 536870912 or more raise OverflowError.
    bytes = checkedMul32(count, 4);
  } catch (...) {
    glBindVertexArray(0);
    throw;
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indexBuffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, bytes, indices, usageHint(usage));
  glBindVertexArray(0);
}

void GlBackend::bindMesh(const GpuMesh& m) {
  glState().boundMesh = glMesh(m).vertexArray;
  glBindVertexArray(glMesh(m).vertexArray);
}

void GlBackend::unbindMesh() {
  if (glState().boundMesh != 0) {
    glState().boundMesh = 0;
    glBindVertexArray(0);
  }
}

// Draws without rebinding when the mesh is the recorded current one; otherwise binds it for this
// draw and puts the recorded one back, or none when the record is 0.
void GlBackend::draw(const GpuMesh& m, PrimitiveKind kind, int32_t first, int32_t count) {
  GlMesh& mesh = glMesh(m);
  uint32_t bound = glState().boundMesh;
  if (mesh.vertexArray == bound) {
    glDrawArrays(drawMode(kind), first, count);
    return;
  }
  glBindVertexArray(mesh.vertexArray);
  glDrawArrays(drawMode(kind), first, count);
  glBindVertexArray(bound);
}

void GlBackend::drawInstanced(const GpuMesh& m, PrimitiveKind kind, int32_t first, int32_t count,
                              int32_t instances, int32_t firstInstance) {
  bindForInstances(glMesh(m), firstInstance);
  glDrawArraysInstanced(drawMode(kind), first, count, instances);
  glBindVertexArray(0);
}

void GlBackend::drawIndexed(const GpuMesh& m, PrimitiveKind kind, int32_t firstIndex,
                            int32_t count) {
  GlMesh& mesh = glMesh(m);
  glBindVertexArray(mesh.vertexArray);
  int32_t offset;
  try {
    // The driver wants a byte offset, not an index number: firstIndex 6 becomes 24.
    offset = checkedMul32(firstIndex, 4);
  } catch (...) {
    glBindVertexArray(0);
    throw;
  }
  glDrawElements(drawMode(kind), count, GL_UNSIGNED_INT, byteOffset(offset));
  glBindVertexArray(0);
}

// Takes its indices from a separate buffer for this one draw, using all of the count given to
// newBuffer. The mesh supplies only the vertex and instance attributes.
void GlBackend::drawIndexedInstanced(const GpuMesh& m, PrimitiveKind kind, const GpuBuffer& indices,
                                     int32_t instances, int32_t firstInstance) {
  GlMesh& mesh = glMesh(m);
  const GlBuffer& buffer = static_cast<const GlBuffer&>(*indices);
  bindForInstances(mesh, firstInstance);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer.name);
  // Points are drawn as lines here, unlike in the other draws, so the indices are read in pairs.
  GLenum mode = kind == PrimitiveKind::points ? GL_LINES : drawMode(kind);
  if (kind == PrimitiveKind::triangleStrip) {
    // An index of 0xFFFFFFFF ends one strip and begins the next, so many strips fit in a single
    // draw. It is switched off afterwards because this is global state that would affect later
    // indexed draws.
    glEnable(GL_PRIMITIVE_RESTART);
    glPrimitiveRestartIndex(0xFFFFFFFFu);
  }
  glDrawElementsInstanced(mode, buffer.count, GL_UNSIGNED_INT, nullptr, instances);
  if (kind == PrimitiveKind::triangleStrip) glDisable(GL_PRIMITIVE_RESTART);
  // The element-array binding belongs to the vertex array: give it back the mesh's own indices, so
  // that a later gpuDrawIndexed does not read this (perhaps since destroyed) buffer.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indexBuffer);
  glBindVertexArray(0);
}

// Also used by newMesh on half-made meshes. Zeroing each name makes a second call delete nothing.
void GlBackend::destroyMesh(const GpuMesh& m) {
  GlMesh& mesh = glMesh(m);
  for (uint32_t* b : {&mesh.vertexBuffer, &mesh.indexBuffer, &mesh.instanceBuffer}) {
    if (*b != 0) glDeleteBuffers(1, b);
    *b = 0;
  }
  if (mesh.vertexArray != 0) {
    // The current mesh going away leaves no current mesh, so that no later draw binds a dead name.
    if (glState().boundMesh == mesh.vertexArray) {
      glState().boundMesh = 0;
      glBindVertexArray(0);
    }
    glDeleteVertexArrays(1, &mesh.vertexArray);
  }
  mesh.vertexArray = 0;
}

GpuBuffer GlBackend::newBuffer(const uint32_t* words, int32_t count) {
  auto buffer = std::make_shared<GlBuffer>();
  buffer->count = count;
  glGenBuffers(1, &buffer->name);
  // GL_ARRAY_BUFFER is used for index words on purpose: the element-array binding would change
  // whichever vertex array is bound. A buffer object can be filled through one target and read
  // through another.
  glBindBuffer(GL_ARRAY_BUFFER, buffer->name);
  int32_t bytes;
  try {
    bytes = checkedMul32(count, 4);
  } catch (...) {
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Deleted by hand, since dropping the GlBuffer does not free its driver name.
    glDeleteBuffers(1, &buffer->name);
    throw;
  }
  glBufferData(GL_ARRAY_BUFFER, bytes, count > 0 ? words : nullptr, GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  return buffer;
}

// False for a null handle as well as for a buffer already destroyed, whose name is 0.
bool GlBackend::bufferValid(const GpuBuffer& buffer) {
  return buffer && static_cast<const GlBuffer&>(*buffer).name != 0;
}

void GlBackend::destroyBuffer(const GpuBuffer& b) {
  GlBuffer& buffer = static_cast<GlBuffer&>(*b);
  if (buffer.name != 0) glDeleteBuffers(1, &buffer.name);
  buffer.name = 0;
}

}  // namespace mirsel

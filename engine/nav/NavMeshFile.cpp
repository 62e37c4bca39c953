/*
 * Turns a one-tile Detour mesh and its build settings into a string of bytes and back, and hashes
 * build input into the fingerprint stored with them. EachSetting walks the settings for the hash,
 * the writer and the reader alike, so all three agree on the order. Decoding tests magic, version,
 * fingerprint, then length and checksum, and allocates the tile's memory only once they pass.
 */
#include "engine/nav/NavMeshFile.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>

#include <cmath>
#include <cstring>

#include "engine/nav/NavMesh.h"

namespace engine {

namespace {

constexpr char kMagic[4] = {'N', 'A', 'V', 'M'};
constexpr std::uint32_t kVersion = 1;

// 64-bit FNV-1a: a byte is xored in before the multiply, so the order of the Add calls counts.
// Floats are hashed as rounded integers: 1.00004 gives 10000.4, hence 10000, the same as 1.0,
// while 1.0001 gives 10001.
class Fnv {
 public:
  void Bytes(const void* data, size_t n) {
    auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) value = (value ^ p[i]) * 1099511628211ull;
  }
  template <class T>
  void Add(T v) {
    Bytes(&v, sizeof v);
  }
  // Positions and sizes, to a tenth of a millimetre.
  void Add(float v) { Add(static_cast<std::int64_t>(std::llround(static_cast<double>(v) * 1e4))); }
  void Add(const Vector3& v) {
    Add(v.x);
    Add(v.y);
    Add(v.z);
  }
  std::uint64_t value = 14695981039346656037ull;
};

struct Writer {
  std::string out;
  template <class T>
  void Put(const T& v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
  }
  void Put(const Vector3& v) {
    Put(v.x);
    Put(v.y);
    Put(v.z);
  }
};

struct Reader {
  const std::string& in;
  size_t at = 0;
  template <class T>
  bool Get(T& v) {
    // at never passes in.size(), so the subtraction cannot wrap; a read that does not fit changes
    // neither v nor at.
    if (in.size() - at < sizeof v) return false;
    std::memcpy(&v, in.data() + at, sizeof v);
    at += sizeof v;
    return true;
  }
  bool Get(Vector3& v) { return Get(v.x) && Get(v.y) && Get(v.z); }
};

// The settings a mesh was built with, in file order.
template <class F>
void EachSetting(NavMeshBuildSettings& s, F&& f) {
  // The order is part of both the file and the fingerprint. The pointers reach into s, so a reader
  // can fill the settings through the same list.
  for (float* v : {&s.agentRadius, &s.agentHeight, &s.agentMaxClimb, &s.agentMaxSlope, &s.cellSize, &s.cellHeight})
    f(*v);
  f(s.boundsMin);
  f(s.boundsMax);
}

std::uint64_t Checksum(const unsigned char* data, size_t n) {
  Fnv h;
  h.Bytes(data, n);
  return h.value;
}

}  // namespace

std::uint64_t NavMeshFingerprint(const NavMeshBuildInput& input, const NavMeshBuildSettings& settings) {
  Fnv h;
  h.Add(kVersion);
  NavMeshBuildSettings s = settings;
  EachSetting(s, [&](auto& v) { h.Add(v); });
  // Each list's length goes in before its items, so that items moved from one list to the next do
  // not give the same byte stream.
  h.Add(input.groundVertices.size());
  for (const Vector3& v : input.groundVertices) h.Add(v);
  h.Add(input.groundTriangles.size());
  for (int i : input.groundTriangles) h.Add(i);
  h.Add(input.boxes.size());
  for (const NavMeshBox& b : input.boxes) {
    for (const Vector3& c : b.corners) h.Add(c);
    h.Add(b.walkableTop);
  }
  return h.value;
}

std::string EncodeNavMesh(const NavMeshData& mesh, std::uint64_t fingerprint) {
  const dtNavMesh* nav = mesh.detourMesh();
  const dtMeshTile* tile = nav && nav->getMaxTiles() > 0 ? nav->getTile(0) : nullptr;
  if (!tile || !tile->data || tile->dataSize <= 0) return {};
  Writer w;
  w.out.append(kMagic, sizeof kMagic);
  w.Put(kVersion);
  w.Put(fingerprint);
  w.Put(Checksum(tile->data, static_cast<size_t>(tile->dataSize)));
  NavMeshBuildSettings s = mesh.settings();
  EachSetting(s, [&](auto& v) { w.Put(v); });
  w.Put(mesh.boundsMin());
  w.Put(mesh.boundsMax());
  w.Put(static_cast<std::int32_t>(mesh.polygonCount()));
  w.Put(static_cast<std::int32_t>(tile->dataSize));
  w.out.append(reinterpret_cast<const char*>(tile->data), static_cast<size_t>(tile->dataSize));
  return w.out;
}

std::shared_ptr<NavMeshData> DecodeNavMesh(const std::string& bytes, std::uint64_t fingerprint, std::string* why) {
  Reader r{bytes};
  char magic[4];
  std::uint32_t version = 0;
  std::uint64_t baked = 0, checksum = 0;
  if (!r.Get(magic) || std::memcmp(magic, kMagic, sizeof kMagic) != 0 || !r.Get(version)) {
    *why = "is no navigation mesh file";
    return nullptr;
  }
  if (version != kVersion) {
    *why = "is of another version";
    return nullptr;
  }
  if (!r.Get(baked) || baked != fingerprint) {
    *why = "does not match the level's geometry";
    return nullptr;
  }
  NavMeshBuildSettings s;
  bool ok = r.Get(checksum);
  EachSetting(s, [&](auto& v) { ok = ok && r.Get(v); });
  Vector3 boundsMin, boundsMax;
  std::int32_t polygons = 0, size = 0;
  ok = ok && r.Get(boundsMin) && r.Get(boundsMax) && r.Get(polygons) && r.Get(size);
  // size is known to be positive before it is cast to unsigned. The bytes left must match it
  // exactly: with size 1000, both 990 and 1010 are refused, and Checksum never reads past the end.
  if (!ok || size <= 0 || polygons < 0 || bytes.size() - r.at != static_cast<size_t>(size) ||
      Checksum(reinterpret_cast<const unsigned char*>(bytes.data() + r.at), static_cast<size_t>(size)) != checksum) {
    *why = "is cut short or damaged";
    return nullptr;
  }
  // bytes stays the caller's, while the mesh takes over a block from Detour's own allocator; hence
  // the copy, and no free here.
  auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<size_t>(size), DT_ALLOC_PERM));
  if (!data) {
    *why = "does not fit in memory";
    return nullptr;
  }
  std::memcpy(data, bytes.data() + r.at, static_cast<size_t>(size));
  return MakeNavMeshData(data, size, s, boundsMin, boundsMax, polygons, why);
}

}  // namespace engine

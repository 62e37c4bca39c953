/*
 * Turns ground triangles and boxes into a navigation mesh that Detour can search. The input
 * helpers append quads and box corners to plain lists; BuildNavMesh then cleans the settings,
 * gathers one triangle soup with an area code per triangle, and takes it through Recast's stages:
 * voxels, compact heightfield, regions, contours, polygons and height detail. Each stage reads
 * what the one before it produced, so their order is fixed. Detour packs the result into a single
 * data block, which MakeNavMeshData wraps with its query object. A failure at a stage ends the
 * build with an error text and no mesh.
 */
#include "engine/nav/NavMeshBuilder.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "engine/Log.h"
#include "engine/Text.h"
#include "engine/nav/NavMesh.h"

namespace engine {

namespace {

constexpr int kMaxGridCells = 1024 * 1024;  // about a second of build and 20 MB of heightfield
constexpr int kMaxVerticalCells = 4000;      // below the span height limit of the voxeliser
// Size of the query's node pool. A path search that uses it up stops early and yields only a
// partial path, so this bounds both memory and how far agents can plan.
constexpr int kQueryNodes = 4096;
// Detour's filter passes a polygon only if it shares a flag bit with the include mask, so a
// polygon whose flags are 0 cannot be walked on.
constexpr unsigned short kWalkFlag = 1;

// The box's twelve triangles, over the corner numbering of NavMeshBox.
constexpr int kBoxTriangles[12][3] = {
    {0, 2, 3}, {0, 3, 1},  // -z
    {4, 5, 7}, {4, 7, 6},  // +z
    {0, 4, 6}, {0, 6, 2},  // -x
    {1, 3, 7}, {1, 7, 5},  // +x
    {0, 1, 5}, {0, 5, 4},  // -y
    {2, 6, 7}, {2, 7, 3},  // +y
};

// One NaN or infinite coordinate would spread through the bounds and the grid size, so points are
// tested with this before they are used.
bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Forwards the voxeliser's own errors to the game log.
class BuildContext final : public rcContext {
 public:
  BuildContext() : rcContext(true) {}

 protected:
  // The length is clamped because a failed format can report a negative one, which would become a
  // huge size in the string constructor. Progress messages and warnings are dropped.
  void doLog(const rcLogCategory category, const char* msg, const int len) override {
    if (category == RC_LOG_ERROR) Log::Warning(Cat("Navigation mesh build: ", std::string(msg, std::max(0, len))));
  }
};

// Frees a Recast object with its matching function when the scope ends, which lets BuildNavMesh
// return early at any stage without cleanup code. Keep it as a local and do not copy it: two
// copies would free the same pointer.
template <class T, void (*Free)(T*)>
struct Owned {
  T* p = nullptr;
  ~Owned() {
    if (p) Free(p);
  }
};

// Zero is refused along with negative and non-finite values, because the cell sizes are used as
// divisors later on.
float PositiveOr(float value, float fallback, const char* name) {
  if (std::isfinite(value) && value > 0) return value;
  Log::Warning(Cat("Navigation mesh build: ", name, " must be above 0 (got ", ToText(value), "); using ",
                   ToText(fallback)));
  return fallback;
}

// Replaces unusable numbers with the defaults of a fresh settings object. The build bounds are not
// touched here; BuildNavMesh decides itself whether they apply.
NavMeshBuildSettings Sanitised(const NavMeshBuildSettings& in) {
  NavMeshBuildSettings s = in;
  NavMeshBuildSettings d;
  s.cellSize = PositiveOr(s.cellSize, d.cellSize, "cellSize");
  s.cellHeight = PositiveOr(s.cellHeight, d.cellHeight, "cellHeight");
  s.agentHeight = PositiveOr(s.agentHeight, d.agentHeight, "agentHeight");
  if (!std::isfinite(s.agentRadius) || s.agentRadius < 0) {
    Log::Warning(Cat("Navigation mesh build: agentRadius must be 0 or more (got ", ToText(s.agentRadius), "); using 0"));
    s.agentRadius = 0;
  }
  if (!std::isfinite(s.agentMaxClimb) || s.agentMaxClimb < 0) s.agentMaxClimb = 0;
  if (!std::isfinite(s.agentMaxSlope)) s.agentMaxSlope = d.agentMaxSlope;
  // The 89 degree cap keeps the cosine above 0 (about 0.017). At 90 it would be about 0, and a
  // vertical wall, whose normal has y = 0, could pass as walkable.
  s.agentMaxSlope = math::Clamp(s.agentMaxSlope, 0.f, 89.f);
  return s;
}

// The ground-plane outline of an obstacle box and its height range.
struct Footprint {
  std::vector<float> verts;  // x, y, z per outline point (y unused)
  float hmin, hmax;
};

// Convex hull of the box corners seen from above (monotone chain).
Footprint FootprintOf(const NavMeshBox& box) {
  std::vector<Vector2> pts;
  Footprint f{{}, std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest()};
  for (const Vector3& c : box.corners) {
    pts.emplace_back(c.x, c.z);
    f.hmin = std::min(f.hmin, c.y);
    f.hmax = std::max(f.hmax, c.y);
  }
  std::sort(pts.begin(), pts.end(), [](const Vector2& a, const Vector2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  auto cross = [](const Vector2& o, const Vector2& a, const Vector2& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
  };
  std::vector<Vector2> hull(pts.size() * 2);
  size_t k = 0;
  // Builds one side of the outline from left to right. The test "<= 0" also pops duplicate and
  // collinear points, so only true corners stay.
  for (size_t i = 0; i < pts.size(); ++i) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
    hull[k++] = pts[i];
  }
  // Comes back from right to left for the other side. The floor t = k + 1 stops this pass from
  // popping points that belong to the first side.
  for (size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i - 1]) <= 0) --k;
    hull[k++] = pts[i - 1];
  }
  // The return pass ends on the starting point again, so the last entry is a repeat and is cut
  // off.
  hull.resize(k > 1 ? k - 1 : k);
  for (const Vector2& p : hull) f.verts.insert(f.verts.end(), {p.x, 0.f, p.y});
  return f;
}

// Triangle soup in the flat layout Recast reads: three floats per vertex, three indices and one
// area code per triangle. The walk bounds start inside out, so they mean nothing until anyWalkable
// is true.
struct Geometry {
  std::vector<Footprint> obstacles;
  std::vector<float> verts;
  std::vector<int> tris;
  std::vector<unsigned char> areas;
  Vector3 walkMin{std::numeric_limits<float>::max()};
  Vector3 walkMax{std::numeric_limits<float>::lowest()};
  bool anyWalkable = false;

  int AddVertex(const Vector3& v) {
    verts.insert(verts.end(), {v.x, v.y, v.z});
    return static_cast<int>(verts.size() / 3) - 1;
  }
  void AddTriangle(int a, int b, int c, unsigned char area) {
    tris.insert(tris.end(), {a, b, c});
    areas.push_back(area);
    // Unwalkable triangles stay in the soup, since they still take up space and limit headroom,
    // but they do not enlarge the build volume.
    if (area == RC_NULL_AREA) return;
    anyWalkable = true;
    for (int i : {a, b, c}) {
      Vector3 v(verts[i * 3], verts[i * 3 + 1], verts[i * 3 + 2]);
      walkMin = glm::min(walkMin, v);
      walkMax = glm::max(walkMax, v);
    }
  }
};

// Walkable when the face is no steeper than the slope limit (either winding for
// ground, outward-facing up for box tops).
bool WalkableFace(const Vector3& a, const Vector3& b, const Vector3& c, float cosSlope, bool eitherSide) {
  Vector3 n = math::Normalized(glm::cross(b - a, c - a));
  if (n == Vector3(0)) return false;
  float up = eitherSide ? std::fabs(n.y) : n.y;
  return up >= cosSlope;
}

Geometry Gather(const NavMeshBuildInput& input, float cosSlope) {
  Geometry g;
  const int vertexCount = static_cast<int>(input.groundVertices.size());
  int badVertex = 0, badIndex = 0;
  // Maps input indices to soup indices, as bad vertices are left out and later ones move down. If
  // the middle one of three is bad, the map is {0, -1, 1}.
  std::vector<int> remap(vertexCount, -1);
  for (int i = 0; i < vertexCount; ++i) {
    if (Finite(input.groundVertices[i])) remap[i] = g.AddVertex(input.groundVertices[i]);
  }
  if (input.groundTriangles.size() % 3 != 0)
    Log::Warning(Cat("Navigation mesh build: ground index count ", static_cast<int>(input.groundTriangles.size()),
                     " is not a multiple of 3; the extra indices are ignored"));
  for (size_t t = 0; t + 2 < input.groundTriangles.size(); t += 3) {
    int idx[3];
    bool ok = true;
    for (int k = 0; k < 3; ++k) {
      int i = input.groundTriangles[t + k];
      // The range test must come before the lookup in remap. Leaving the loop at the first bad
      // corner means each skipped triangle is counted once.
      if (i < 0 || i >= vertexCount) {
        ok = false;
        ++badIndex;
        break;
      }
      if (remap[i] < 0) {
        ok = false;
        ++badVertex;
        break;
      }
      idx[k] = remap[i];
    }
    if (!ok) continue;
    const Vector3& a = input.groundVertices[input.groundTriangles[t]];
    const Vector3& b = input.groundVertices[input.groundTriangles[t + 1]];
    const Vector3& c = input.groundVertices[input.groundTriangles[t + 2]];
    bool walkable = WalkableFace(a, b, c, cosSlope, true);
    g.AddTriangle(idx[0], idx[1], idx[2], walkable ? RC_WALKABLE_AREA : RC_NULL_AREA);
  }
  if (badIndex) Log::Warning(Cat("Navigation mesh build: skipped ", badIndex, " ground triangles with indices out of range"));
  if (badVertex) Log::Warning(Cat("Navigation mesh build: skipped ", badVertex, " ground triangles with non-finite vertices"));

  int badBoxes = 0;
  for (const NavMeshBox& box : input.boxes) {
    if (!std::all_of(box.corners.begin(), box.corners.end(), Finite)) {
      ++badBoxes;
      continue;
    }
    Vector3 centre(0);
    // The average of the eight corners (0.125 = 1/8), needed below to tell which side of a face
    // points outward.
    for (const Vector3& c : box.corners) centre += c * 0.125f;
    // A box without a walkable top goes in twice: as triangles for the voxels, and as an outline
    // that BuildNavMesh later stamps onto the floor.
    if (!box.walkableTop) {
      Footprint f = FootprintOf(box);
      if (f.verts.size() >= 9) g.obstacles.push_back(std::move(f));  // a flat outline blocks nothing
    }
    // The corners are appended in a row, so the first index plus a corner number from
    // kBoxTriangles gives the soup index.
    int base = -1;
    for (const Vector3& c : box.corners) {
      int i = g.AddVertex(c);
      if (base < 0) base = i;
    }
    for (const auto& tri : kBoxTriangles) {
      const Vector3& a = box.corners[tri[0]];
      const Vector3& b = box.corners[tri[1]];
      const Vector3& c = box.corners[tri[2]];
      unsigned char area = RC_NULL_AREA;
      if (box.walkableTop) {
        // Orient the face outward before judging whether it faces up.
        Vector3 n = glm::cross(b - a, c - a);
        // A negative size or mirrored corners turn the winding inside out. The dot product detects
        // this and the face is judged with b and c swapped, so an underside does not count as a
        // top.
        bool outward = glm::dot(n, (a + b + c) / 3.f - centre) >= 0;
        bool up = outward ? WalkableFace(a, b, c, cosSlope, false) : WalkableFace(a, c, b, cosSlope, false);
        if (up) area = RC_WALKABLE_AREA;
      }
      g.AddTriangle(base + tri[0], base + tri[1], base + tri[2], area);
    }
  }
  if (badBoxes) Log::Warning(Cat("Navigation mesh build: skipped ", badBoxes, " boxes with non-finite corners"));
  return g;
}

}  // namespace

// The bits of the corner number choose the sides: bit 0 is x, bit 1 is y, bit 2 is z. Corner 5 is
// therefore +x, -y, +z. kBoxTriangles depends on this numbering, so change them together.
NavMeshBox NavMeshBox::Oriented(const Vector3& center, const Vector3& size, const Quaternion& rotation, bool walkableTop) {
  NavMeshBox box;
  box.walkableTop = walkableTop;
  Vector3 h = size * 0.5f;
  for (int i = 0; i < 8; ++i) {
    Vector3 local((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
    box.corners[i] = center + math::Rotate(rotation, local);
  }
  return box;
}

void NavMeshBuildInput::AddGroundRectangle(const Vector3& center, const Vector2& size) {
  Vector3 h(size.x * 0.5f, 0, size.y * 0.5f);
  AddGroundQuad(center + Vector3(-h.x, 0, -h.z), center + Vector3(-h.x, 0, h.z), center + Vector3(h.x, 0, h.z),
                center + Vector3(h.x, 0, -h.z));
}

// The corners must run in order around the outline, as the quad is split along the diagonal from a
// to c. Indices start at the current vertex count, so repeated calls add up.
void NavMeshBuildInput::AddGroundQuad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d) {
  int base = static_cast<int>(groundVertices.size());
  groundVertices.insert(groundVertices.end(), {a, b, c, d});
  groundTriangles.insert(groundTriangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void NavMeshBuildInput::AddBox(const Vector3& center, const Vector3& size, const Quaternion& rotation) {
  boxes.push_back(NavMeshBox::Oriented(center, size, rotation));
}

// Takes ownership of data whether it succeeds or fails. The error pointer must be valid and is
// written only on failure.
std::shared_ptr<NavMeshData> MakeNavMeshData(unsigned char* data, int dataSize, const NavMeshBuildSettings& settings,
                                             Vector3 boundsMin, Vector3 boundsMax, int polygonCount,
                                             std::string* error) {
  dtNavMesh* nav = dtAllocNavMesh();
  if (!nav) {
    dtFree(data);
    *error = "out of memory for the navigation mesh";
    return nullptr;
  }
  // With DT_TILE_FREE_DATA the mesh owns the block once init succeeds. Only a failed init leaves
  // it to be freed here; the query branch below must not free it again.
  if (dtStatusFailed(nav->init(data, dataSize, DT_TILE_FREE_DATA))) {
    dtFree(data);
    dtFreeNavMesh(nav);
    *error = "could not initialise the navigation mesh";
    return nullptr;
  }
  dtNavMeshQuery* query = dtAllocNavMeshQuery();
  if (!query || dtStatusFailed(query->init(nav, kQueryNodes))) {
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(nav);
    *error = "could not initialise the navigation query";
    return nullptr;
  }
  return std::make_shared<NavMeshData>(nav, query, settings, boundsMin, boundsMax, polygonCount);
}

NavMeshBuildResult BuildNavMesh(const NavMeshBuildInput& input, const NavMeshBuildSettings& requested) {
  auto started = std::chrono::steady_clock::now();
  NavMeshBuildResult result;
  // Returns a copy of the result with the mesh still empty, and records the time spent so far.
  auto fail = [&](std::string why) {
    result.error = std::move(why);
    result.seconds = std::chrono::duration<float>(std::chrono::steady_clock::now() - started).count();
    return result;
  };

  NavMeshBuildSettings s = Sanitised(requested);
  Geometry geo = Gather(input, std::cos(s.agentMaxSlope * math::kDeg2Rad));
  // Must come before the walk bounds are read, because without a walkable triangle they are still
  // inside out.
  if (!geo.anyWalkable) return fail("the level has no walkable ground");

  // The build volume: the walkable geometry, clipped to the requested bounds,
  // with room above the highest floor for the agent's clearance.
  Vector3 bmin = geo.walkMin, bmax = geo.walkMax;
  bmin.y -= 1.f;
  bmax.y += s.agentHeight + 1.f;
  // Bounds count only when they are finite and the maximum exceeds the minimum on each axis;
  // otherwise they are ignored and the whole walkable area is built.
  const bool userBounds =
      Finite(s.boundsMin) && Finite(s.boundsMax) && glm::all(glm::greaterThan(s.boundsMax, s.boundsMin));
  if (userBounds) {
    bmin = glm::max(bmin, s.boundsMin);
    bmax = glm::min(bmax, s.boundsMax);
  }
  // Bounds that miss the ground leave a negative extent after the clipping. The negated form also
  // rejects NaN.
  if (!(bmax.x - bmin.x > 0) || !(bmax.z - bmin.z > 0) || !(bmax.y - bmin.y > 0))
    return fail("the walkable ground has no area inside the build bounds");

  float cs = s.cellSize, ch = s.cellHeight;
  int gw = 0, gh = 0;
  rcCalcGridSize(&bmin.x, &bmax.x, cs, &gw, &gh);
  // The product is taken in double because two large int sizes could overflow.
  if (static_cast<double>(gw) * gh > kMaxGridCells) {
    float scale = std::sqrt(static_cast<float>(static_cast<double>(gw) * gh / kMaxGridCells));
    // The cell count falls with the square of the cell size, hence the root. A 4096 x 1024 grid is
    // four times the limit, so cells grow 2.02 times and the grid becomes about 2028 x 507. The
    // extra 1% absorbs rounding to whole cells.
    cs *= scale * 1.01f;
    rcCalcGridSize(&bmin.x, &bmax.x, cs, &gw, &gh);
    Log::Warning(Cat("Navigation mesh build: the level is too large for cell size ", ToText(s.cellSize), "; using ",
                     ToText(cs)));
  }
  if ((bmax.y - bmin.y) / ch > kMaxVerticalCells) {
    ch = (bmax.y - bmin.y) / kMaxVerticalCells;
    Log::Warning(Cat("Navigation mesh build: the level is too tall for cell height ", ToText(s.cellHeight),
                     "; using ", ToText(ch)));
  }
  // The grid size is rounded to the nearest cell, so a strip narrower than half a cell would
  // otherwise come out as 0 cells wide.
  gw = std::max(gw, 1);
  gh = std::max(gh, 1);
  // Floors at whole cell heights fall mid-cell, where the voxeliser's rounding up is steady.
  bmin.y = std::floor(bmin.y / ch) * ch - 0.5f * ch;

  rcConfig cfg{};
  cfg.cs = cs;
  cfg.ch = ch;
  cfg.width = gw;
  cfg.height = gh;
  cfg.walkableSlopeAngle = s.agentMaxSlope;
  // Metres become cells, rounded to the strict side: headroom and radius up, climb down. With 0.25
  // cells, a height of 1.8 gives 8, a climb of 0.4 gives 1 and a radius of 0.3 gives 2. Recast
  // needs a height of at least 3.
  cfg.walkableHeight = std::max(3, static_cast<int>(std::ceil(s.agentHeight / ch)));
  cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cs));
  cfg.maxEdgeLen = static_cast<int>(12.f / cs);
  cfg.maxSimplificationError = 1.3f;
  // Region areas are in cells, not metres: 64 cells of size 0.25 cover 4 square metres. Larger
  // cells therefore drop larger islands.
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  // Detour accepts at most 6 vertices per polygon.
  cfg.maxVertsPerPoly = 6;
  cfg.detailSampleDist = cs * 6;
  cfg.detailSampleMaxError = ch;
  rcVcopy(cfg.bmin, &bmin.x);
  rcVcopy(cfg.bmax, &bmax.x);

  BuildContext ctx;
  Owned<rcHeightfield, rcFreeHeightField> hf{rcAllocHeightfield()};
  if (!hf.p || !rcCreateHeightfield(&ctx, *hf.p, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return fail("out of memory for the heightfield");
  const int nverts = static_cast<int>(geo.verts.size() / 3);
  const int ntris = static_cast<int>(geo.areas.size());
  if (!rcRasterizeTriangles(&ctx, geo.verts.data(), nverts, geo.tris.data(), geo.areas.data(), ntris, *hf.p,
                            cfg.walkableClimb))
    return fail("could not voxelise the level");
  // This pass lets low steps inherit walkability from the span below, so it runs first; the next
  // two then remove ledges and places without headroom, including ones it has just opened.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf.p);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf.p);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf.p);

  Owned<rcCompactHeightfield, rcFreeCompactHeightfield> chf{rcAllocCompactHeightfield()};
  if (!chf.p || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf.p, *chf.p))
    return fail("could not build the compact heightfield");
  // Obstacles block whatever their height: the voxeliser alone would let a
  // box lower than a step merge into the floor. Marked before the erosion, so
  // agents keep their radius from them too.
  for (Footprint& f : geo.obstacles) {
    // The height range is widened by a cell at both ends, because span heights are rounded to
    // whole cells and could fall just outside the box.
    rcMarkConvexPolyArea(&ctx, f.verts.data(), static_cast<int>(f.verts.size() / 3), f.hmin - cfg.ch, f.hmax + cfg.ch,
                         RC_NULL_AREA, *chf.p);
  }
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf.p)) return fail("could not erode the walkable area");
  // The region builder reads this distance field, so it has to be built after the erosion and
  // before the regions.
  if (!rcBuildDistanceField(&ctx, *chf.p)) return fail("could not build the distance field");
  if (!rcBuildRegions(&ctx, *chf.p, 0, cfg.minRegionArea, cfg.mergeRegionArea)) return fail("could not build regions");

  Owned<rcContourSet, rcFreeContourSet> cset{rcAllocContourSet()};
  if (!cset.p || !rcBuildContours(&ctx, *chf.p, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset.p))
    return fail("could not build contours");
  Owned<rcPolyMesh, rcFreePolyMesh> pmesh{rcAllocPolyMesh()};
  if (!pmesh.p || !rcBuildPolyMesh(&ctx, *cset.p, cfg.maxVertsPerPoly, *pmesh.p))
    return fail("could not build polygons");
  if (pmesh.p->npolys == 0) return fail("no walkable area is left once the agent radius and height are applied");
  // Vertex indices are 16 bits wide with 0xffff reserved as "none". Detour would refuse such a
  // mesh too, but without saying why.
  if (pmesh.p->nverts >= 0xffff) return fail("the level has too many polygon vertices for one mesh");
  Owned<rcPolyMeshDetail, rcFreePolyMeshDetail> dmesh{rcAllocPolyMeshDetail()};
  if (!dmesh.p || !rcBuildPolyMeshDetail(&ctx, *pmesh.p, *chf.p, cfg.detailSampleDist, cfg.detailSampleMaxError,
                                         *dmesh.p))
    return fail("could not build the height detail");

  // Recast leaves the polygon flags at 0, and without this step the finished mesh would have no
  // polygon a path could use.
  for (int i = 0; i < pmesh.p->npolys; ++i) pmesh.p->flags[i] = pmesh.p->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

  dtNavMeshCreateParams params{};
  params.verts = pmesh.p->verts;
  params.vertCount = pmesh.p->nverts;
  params.polys = pmesh.p->polys;
  params.polyAreas = pmesh.p->areas;
  params.polyFlags = pmesh.p->flags;
  params.polyCount = pmesh.p->npolys;
  params.nvp = pmesh.p->nvp;
  params.detailMeshes = dmesh.p->meshes;
  params.detailVerts = dmesh.p->verts;
  params.detailVertsCount = dmesh.p->nverts;
  params.detailTris = dmesh.p->tris;
  params.detailTriCount = dmesh.p->ntris;
  // These three are in metres, unlike the cell counts in cfg.
  params.walkableHeight = s.agentHeight;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = s.agentMaxClimb;
  rcVcopy(params.bmin, pmesh.p->bmin);
  rcVcopy(params.bmax, pmesh.p->bmax);
  // The voxels' tops sit about a cell above the floor they came from; lower
  // the mesh by one cell so agents stand within half a cell of the real floor.
  params.bmin[1] -= cfg.ch;
  // Polygon vertices are stored as cell steps from bmin, so lowering bmin moves them; detail
  // vertices hold world heights and must be lowered one by one. Doing only one of the two would
  // pull the surfaces apart.
  for (int i = 0; i < dmesh.p->nverts; ++i) dmesh.p->verts[i * 3 + 1] -= cfg.ch;
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;

  unsigned char* data = nullptr;
  int dataSize = 0;
  // Copies what params points to into one new block, so pmesh and dmesh must live until here.
  if (!dtCreateNavMeshData(&params, &data, &dataSize)) return fail("could not create the navigation data");
  // The mesh keeps the cell sizes really used, which differ from the requested ones when the level
  // was too large or too tall.
  NavMeshBuildSettings used = s;
  used.cellSize = cs;
  used.cellHeight = ch;
  std::string error;
  result.mesh = MakeNavMeshData(data, dataSize, used, Vector3(params.bmin[0], params.bmin[1], params.bmin[2]),
                                Vector3(params.bmax[0], params.bmax[1], params.bmax[2]), pmesh.p->npolys, &error);
  if (!result.mesh) return fail(error);
  result.seconds = std::chrono::duration<float>(std::chrono::steady_clock::now() - started).count();
  return result;
}

}  // namespace engine

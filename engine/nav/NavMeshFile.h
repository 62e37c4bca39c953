#pragma once
// A level's navigation mesh baked with its assets, so the level does not build
// it while it starts. The file keeps the fingerprint of the geometry and
// settings it was built from; a level whose geometry no longer gives that
// fingerprint (it was edited after the bake) does not take the file.
//
// Layout (little-endian): "NAVM", version, the fingerprint, a checksum of the
// Detour data, the settings and bounds the mesh was built with, its polygon
// count, then the data of its one Detour tile.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/nav/NavMeshBuilder.h"

namespace engine {

// What a build from this input and these settings depends on, with positions
// rounded to a tenth of a millimetre so that the last bits of a transform's
// arithmetic do not count.
std::uint64_t NavMeshFingerprint(const NavMeshBuildInput& input, const NavMeshBuildSettings& settings);

// The file's bytes for a built mesh; empty when the mesh has no tile.
std::string EncodeNavMesh(const NavMeshData& mesh, std::uint64_t fingerprint);

// The mesh in a file's bytes, when they are whole and were baked from the
// given fingerprint; otherwise null and why (for the log).
std::shared_ptr<NavMeshData> DecodeNavMesh(const std::string& bytes, std::uint64_t fingerprint, std::string* why);

}  // namespace engine

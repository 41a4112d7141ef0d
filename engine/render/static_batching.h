#pragma once
// Static batching: the static meshes of a course become a few large meshes, so that a course of
// thousands of blocks costs a handful of draw calls.

namespace engine {

class SceneObject;

struct BatchingResult {
    int batches = 0;   // combined meshes made
    int combined = 0;  // MeshRenderers folded into them
};

// Combines every active, enabled MeshRenderer with `is_static` under `root` (root included) into
// shared meshes on new children of `root` named "Combined Mesh", one per texture, shadow casting
// and 64 m cell of the course. The originals are marked `batched` and are no longer drawn on their
// own; the picture stays the same. Transparent meshes stay as they are (they are drawn in order).
// The combined meshes follow `root` if it moves; the originals must not move.
BatchingResult combine_static_meshes(SceneObject& root);

}  // namespace engine

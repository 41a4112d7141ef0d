#pragma once
// Reads scene and prefab files. A file is checked whole before anything enters the scene: a
// malformed or incomplete file is refused with a message naming the file, the object and the field.
//
// File form (docs/LEVEL_AUTHORING.md has the long version with a worked level):
//
//   {"about": "any text: what the file is for",
//    "base": "BaseLevel",                       (scenes only; optional)
//    "overrides": {"Game_Manager": {"Game_Manager": {"menuLevelName": "Menu"}}},   (with a base)
//    "objects": [
//      {"name": "Bike", "tag": "Player", "active": true, "persistent": false, "about": "...",
//       "transform": {"position": [0, 0, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1]},
//       "components": [{"type": "BikeControl", "maxSteer": 30, "bikeSteer": "Bike/Steer"}],
//       "children": [ ... ]},
//      {"prefab": "bike", "name": "Bike2", "transform": {"at": "StartCheckPoint"},
//       "overrides": {"Body": {"MeshRenderer": {"color": [1, 0, 0]}}, "": {"active": false}},
//       "components": [ ... ], "children": [ ... ]}]}
//
// References name objects by path from the file's roots ("Canvas/Pause"); the field's type says which
// component of that object is meant. Inside a prefab, paths start at the prefab's root under the
// name the prefab file gives it, whatever the placing file renames it to.
//
// Prefabs: {"prefab": NAME} places content/prefabs/NAME.json, whose one root object it may rename,
// move, give more components and children, and change through "overrides": child paths from the
// placed root ("" is the root) to component types to field values; "active", "tag" and "transform"
// change those of the child. A prefab variant is a prefab whose root places another prefab with
// overrides (content/prefabs/bike_red.json on bike.json).
//
// Bases: a scene with "base": NAME builds on content/scenes/NAME.json. The base's objects come first,
// then the scene's own; both files share one set of root names, so the base may refer to objects
// the scene adds (a level's "StartCheckPoint") and the scene to the base's. The scene's "overrides"
// map object paths from the roots ("RedBike/Body", "Game_Manager") to changes of the same form as a
// prefab's. Bases may have bases; a scene without "objects" only changes its base.
//
// "transform": {"at": PATH} stands the object where the object at PATH stands once every file is
// read and every override applied; "position" and "rotation" beside it are an offset in that
// object's frame. A target that stands "at" another is placed first, so a course chains its pieces
// exit to entry ({"at": "Ramp1/Exit"}) in any order.
//
// Order: each component's own values, then the overrides of the file that placed it, then those of
// the scene built on that file; then every component's on_validate (a generated piece builds its
// mesh and places its exit marker); placements last.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/registry.h"

namespace engine {

class Engine;
class SceneObject;
class Transform;

// A scene or prefab name that names a file in its folder and nothing else: not empty, no path
// separators, no "..".
bool is_plain_content_name(std::string_view name);

// What one load may make: a scene, or one prefab instance, with every prefab it pulls in. Files are
// also held to the JSON limits of every data file (engine/core/data_file.h).
struct SceneLimits {
    int max_depth = 64;                       // objects above an object
    int max_prefab_depth = 16;                // prefab files inside one another
    size_t max_objects = 16384;
    size_t max_components = 65536;
    size_t max_bytes = size_t{64} << 20;      // all files read, a prefab once per instance
    size_t max_name_bytes = 1024;             // object names, tags, prefab names
};

class SceneError : public std::runtime_error {
public:
    explicit SceneError(const std::string& what) : std::runtime_error(what) {}
};

class SceneLoader {
public:
    explicit SceneLoader(Engine& engine, const SceneLimits& limits = {}) : engine_(engine), limits_(limits) {}

    // Builds the objects of a file off-scene; throws SceneError. The caller commits or discards them.
    std::vector<SceneObject*> build_file(const std::filesystem::path& file);
    // The same for a prefab placed at run time: one root, no base.
    std::vector<SceneObject*> build_prefab_file(const std::filesystem::path& file);
    std::vector<SceneObject*> build_json(const Json& doc, const std::string& file_label);

private:
    Engine& engine_;
    SceneLimits limits_;
};

}  // namespace engine

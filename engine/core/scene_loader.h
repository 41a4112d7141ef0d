#pragma once
// Reads scene and prefab files. A file is checked whole before anything enters the scene: a
// malformed or incomplete file is refused with a message naming the file, the object and the field.
//
// File form:
//   {"objects": [ {"name": "Bike", "tag": "Player", "active": true, "persistent": false,
//                  "transform": {"position": [0,0,0], "rotation": [0,90,0], "scale": [1,1,1]},
//                  "components": [ {"type": "BikeControl", "maxSteer": 30, "bikeSteer": "Bike/Steer"} ],
//                  "children": [ ... ] },
//                { "prefab": "bike", "name": "Bike2", "transform": {...},
//                  "overrides": { "Body": { "MeshRenderer": { "color": [1, 0, 0] } } },
//                  "components": [ ... ], "children": [ ... ] } ] }
// References name objects by path from the file's roots ("Canvas/Pause"); the field's type says which
// component of that object is meant. Inside a prefab, paths start at the prefab's root.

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
    std::vector<SceneObject*> build_json(const Json& doc, const std::string& file_label);

private:
    Engine& engine_;
    SceneLimits limits_;
};

}  // namespace engine

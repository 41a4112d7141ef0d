#pragma once
// Files a scene refers to by name: sound clips, textures, sprites, animation clips. A field of type
// Asset<T> is written in a scene file as the file's path under the content roots ("sounds/gear.wav");
// T provides `static std::shared_ptr<T> load(const std::filesystem::path& file)`, which logs and
// returns nullptr when the file is not what it should be. A missing asset is not a scene error: the
// field stays empty, the error is logged once, and the game goes on without it.

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"

namespace engine {

template <typename T>
struct Asset {
    std::string path;
    std::shared_ptr<T> ptr;

    T* get() const { return ptr.get(); }
    T* operator->() const { return ptr.get(); }
    explicit operator bool() const { return ptr != nullptr; }

    // Loads (once per path, shared) through the engine's content roots.
    static Asset load(const std::string& path) {
        Asset a;
        a.path = path;
        if (path.empty()) return a;
        static std::map<std::string, std::weak_ptr<T>> cache;
        if (auto hit = cache[path].lock()) {
            a.ptr = hit;
            return a;
        }
        Engine* e = Engine::current_or_null();
        auto file = e ? e->find_content(path) : std::optional<std::filesystem::path>(path);
        if (!file) {
            log::error("asset '" + path + "' not found");
            return a;
        }
        a.ptr = T::load(*file);
        if (a.ptr) cache[path] = a.ptr;
        return a;
    }
};

template <typename T>
struct FieldTraits<Asset<T>> {
    static void read(Asset<T>& v, const Json& j, LoadContext&) {
        if (j.is_null()) {
            v = {};
            return;
        }
        if (!j.is_string()) throw FieldError("expected a file name");
        auto path = j.get<std::string>();
        if (path.find("..") != std::string::npos || (!path.empty() && path[0] == '/'))
            throw FieldError("'" + path + "' is not a file under the content folder");
        v = Asset<T>::load(path);
    }
    static Json write(const Asset<T>& v) { return v.path.empty() ? Json() : Json(v.path); }
};

}  // namespace engine

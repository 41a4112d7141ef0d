#pragma once
// Files a scene refers to by name: sound clips, textures, sprites, animation clips. A field of type
// Asset<T> is written in a scene file as the file's path under the content roots ("sounds/gear.wav");
// T provides `static std::shared_ptr<T> load(const std::filesystem::path& file)`, which logs and
// returns nullptr when the file is not what it should be. A missing asset is not a scene error: the
// field stays empty, the error is logged once, and the game goes on without it.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace engine {

namespace detail {
// The file for `path` under the running engine's content roots (the path as it stands without an
// engine); nothing, after logging why, when there is none.
std::optional<std::filesystem::path> find_asset_file(const std::string& path);
}  // namespace detail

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
        auto file = detail::find_asset_file(path);
        if (!file) return a;
        a.ptr = T::load(*file);
        if (a.ptr) cache[path] = a.ptr;
        return a;
    }
};

}  // namespace engine

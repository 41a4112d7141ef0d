/*
 * Turns an asset's path into a file through the running engine's content roots; without an engine
 * the path passes through unchecked.
 */
#include "engine/core/asset.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace engine::detail {

std::optional<std::filesystem::path> find_asset_file(const std::string& path) {
    Engine* e = Engine::current_or_null();
    auto file = e ? e->find_content(path) : std::optional<std::filesystem::path>(path);
    if (!file) log::error("asset '" + path + "' not found");
    return file;
}

}  // namespace engine::detail

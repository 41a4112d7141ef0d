/*
 * Parses a scene name strictly into a level number, giving 0 for null or anything malformed.
 */
#include "game/common/scene_contract.h"

#include <cstring>
#include <string>

namespace game::contract {

int level_number(const char* scene_name) {
    if (!scene_name || std::strncmp(scene_name, "Level", 5) != 0) return 0;
    const char* digits = scene_name + 5;
    // Leading zeros are refused: "Level07" gives 0, not 7.
    if (*digits == '\0' || *digits == '0' || std::strlen(digits) > 2) return 0;
    int n = 0;
    for (const char* p = digits; *p; ++p) {
        if (*p < '0' || *p > '9') return 0;
        n = n * 10 + (*p - '0');
    }
    return n >= 1 && n <= 12 ? n : 0;
}

}  // namespace game::contract

#pragma once
// The host methods the game calls, as the desktop host plays them: the phone activity's table
// ("chaping", "GameVideo1", "KeFu", ...) and its report to "AndroidObj".

#include "engine/platform/desktop_host.h"

namespace game {

engine::DesktopContract desktop_contract();

}  // namespace game

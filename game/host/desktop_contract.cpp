/*
 * Builds the table that lets the desktop host answer the game's host calls, pairing each method
 * name with an action and naming the object and method that get the reward report.
 */
#include "game/host/desktop_contract.h"

#include "game/host/android_tool.h"

namespace game {

engine::DesktopContract desktop_contract() {
    using engine::DesktopAction;
    // Names shared with AndroidTool come from its constants, so renaming one there changes both
    // sides.
    return {
        .methods =
            {
                {"chaping", DesktopAction::Interstitial},
                {AndroidTool::gameVideo2, DesktopAction::Interstitial},
                {AndroidTool::gameVideo1, DesktopAction::RewardedVideo, 1},  // the event kind, reported back
                {"KeFu", DesktopAction::NoPage},
                {"MoreGame", DesktopAction::NoPage},
                {"Hide", DesktopAction::NoPage},
                {"QuitGame", DesktopAction::Quit},
            },
        .report_object = AndroidTool::objName,
        .report_method = "AdSuccessCallBack",
    };
}

}  // namespace game

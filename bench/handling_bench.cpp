// Rides each of the ten store bikes on a flat test track headless and prints their handling as a
// table: top speed, 0-50 and 0-100, stopping from 80 with the hand brake, with the back input and by
// coasting, sideways grip on a full-lock turn at 40, and the rear tyre's slip at launch.
// Speeds are the bike's own (the HUD's km/h). Give prefab names to ride others:
//   handling_bench bike_sport bike_dirt

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "game/frontend/store_manager.h"
#include "support/handling_track.h"

namespace {

// The store's vehicles in store order.
const char* const kStoreBikes[] = {"bike_red",   "bike_yellow", "bike_green", "bike_blue",    "bike_hammer_grey",
                                   "bike_hammer_green", "bike_golden", "bike_white", "bike_red_new", "bike_blue_new"};

bool prefab_exists(const std::string& name) {
    return std::filesystem::exists(std::filesystem::path(MOTO_SOURCE_CONTENT) / "prefabs" / (name + ".json"));
}

std::string cell(float v, const char* fmt = "%.1f") {
    if (v < 0) return "-";
    char buf[32];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

}  // namespace

// A launch at full throttle, twice a second: speed, gear, engine speed, the rear's torque and slip.
int launch_log(const std::string& prefab, float seconds) {
    handling::Track t(prefab);
    if (!t.ok()) return 1;
    t.throttle(1);
    std::printf("t s | speed | gear | motorRPM | motor torque N m | rear slip | pitch °\n");
    for (int i = 0; i < int(seconds / handling::kStep); ++i) {
        t.step();
        if (i % 25 == 24)
            std::printf("%.1f | %.1f | %d | %.0f | %.0f | %.2f | %.2f\n", t.time(), t.speed(), t.bike().currentGear,
                        t.bike().motorRPM, t.bike().wheels[1].collider->motorTorque, t.rear_slip(), t.pitch());
    }
    return 0;
}

// Full lock held at `speed`, twice a second: yaw rate, the body's slide angle and sideways pull.
int turn_log(const std::string& prefab, float speed, float steer) {
    handling::Track t(prefab);
    if (!t.ok() || !t.reach(speed)) return 1;
    t.steer(steer);
    std::printf("t s | speed | yaw rate °/s | slide angle ° | sideways m/s² | pitch °\n");
    for (int i = 0; i < 250; ++i) {
        t.hold(speed);
        t.step();
        if (i % 25 == 24) {
            const engine::Vec3 v = t.body().velocity(), f = t.bike().transform().forward();
            const float slide = std::atan2(glm::cross(f, v).y, glm::dot(f, v)) * 57.3f;
            const float yaw = t.body().angular_velocity().y;
            std::printf("%.1f | %.1f | %.1f | %.1f | %.1f | %.2f\n", t.time(), t.speed(), yaw * 57.3f, slide,
                        std::fabs(yaw) * glm::length(v), t.pitch());
        }
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "--turn-log")
        return turn_log(argv[2], argc >= 4 ? std::stof(argv[3]) : 40, argc >= 5 ? std::stof(argv[4]) : 1);
    std::vector<std::string> bikes;
    if (argc >= 3 && std::string(argv[1]) == "--launch-log") return launch_log(argv[2], argc >= 4 ? std::stof(argv[3]) : 15);
    for (int i = 1; i < argc; ++i) bikes.emplace_back(argv[i]);
    if (bikes.empty())
        for (const char* b : kStoreBikes)
            if (prefab_exists(b)) bikes.emplace_back(b);
    if (bikes.empty()) bikes.emplace_back("bike");

    std::printf("| # | bike | ratings s/b/t | top speed | 0-50 s | 0-100 s | 50-100 s | with boost | "
                "80-0 hand brake m | 80-0 back m | 80-0 coast m | grip at 40 m/s² | launch slip | slip < 1 after s | "
                "drift at 60 m | brake pitch ° |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (size_t i = 0; i < bikes.size(); ++i) {
        const std::string& b = bikes[i];
        game::Store_Manager::Ratings r;
        std::string ratings = "-";
        int index = -1;
        for (int k = 0; k < 10; ++k)
            if (b == kStoreBikes[k]) index = k;
        if (game::Store_Manager::ratings(index, r)) ratings = cell(r.speed, "%.2f") + " / " + cell(r.brake, "%.2f") + " / " + cell(r.torque, "%.2f");
        const handling::Launch l = handling::launch(b);
        const float top = handling::top_speed(b);
        const float plain = handling::fifty_to_hundred(b, false), boosted = handling::fifty_to_hundred(b, true);
        const auto hand = handling::stop_from(b, 80, handling::Stop::HandBrake);
        const auto back = handling::stop_from(b, 80, handling::Stop::BackInput);
        const auto coast = handling::stop_from(b, 80, handling::Stop::Coast);
        const float grip = handling::lateral_grip(b);
        const float drift = handling::straight_line_drift(b);
        std::printf("| %zu | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", i, b.c_str(),
                    ratings.c_str(), cell(top, "%.0f").c_str(), cell(l.to50, "%.2f").c_str(), cell(l.to100, "%.2f").c_str(),
                    cell(plain, "%.2f").c_str(), cell(boosted, "%.2f").c_str(), cell(hand.distance).c_str(),
                    cell(back.distance).c_str(), cell(coast.distance).c_str(), cell(grip).c_str(),
                    cell(l.peak_slip, "%.2f").c_str(), cell(l.slip_settled, "%.2f").c_str(), cell(drift, "%.2f").c_str(),
                    cell(back.max_pitch, "%.2f").c_str());
        std::fflush(stdout);
    }
    return 0;
}

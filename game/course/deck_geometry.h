#pragma once
// The shape of a course deck from a few numbers: a slab of a width and thickness along a centre line
// that may climb (a ramp, a kicker, a landing, steps), turn left or right on a radius, and bank
// towards the inside of the turn. The same triangles are drawn and ridden on.
//
// A piece's frame: the origin is the middle of its entry edge on the riding surface, +z the way the
// bike rides in, +y up, +x right. Its exit is the middle of the far edge on the riding surface,
// `rise` above the entry, the heading turned by `turn` degrees.

#include <string>
#include <vector>

#include "engine/core/math.h"

namespace game::course {

struct DeckParams {
    float length = 20;                 // m, of a piece that does not turn
    float width = 8;                   // m
    float thickness = 1;               // m below the riding surface
    float rise = 0;                    // m from the entry up to the exit (down when negative)
    std::string profile = "linear";    // "linear", "smooth" (eases in and out), "kick" (steepens to the lip)
    int steps = 0;                     // > 0: the rise in this many steps with flat treads between
    float turn = 0;                    // degrees from the entry heading to the exit heading; > 0 right
    float radius = 20;                 // m, of the centre line of a piece that turns
    float bank = 0;                    // degrees the surface rolls towards the inside of the turn
    float bank_ease = 0;               // share of the piece at each end over which the bank comes and goes
    float kerb = 0;                    // m, a strip of `kerb_color` along each edge; 0 none
    std::string walls = "none";        // along which edges a wall stands: "none", "left", "right", "both"
    float wall_height = 1;             // m above the surface; a rail is a low wall
    float wall_width = 0.3f;           // m, standing on the deck inside its edge
    engine::Color color{0.34f, 0.35f, 0.37f, 1};
    engine::Color kerb_color{0.92f, 0.92f, 0.92f, 1};
    engine::Color wall_color{0.62f, 0.62f, 0.6f, 1};
};

// A point of the riding line: the middle of the surface, with the surface's own axes.
struct DeckStation {
    engine::Vec3 position;
    engine::Vec3 forward;  // along the line, level
    engine::Vec3 right;    // across the surface, rolled with the bank
    engine::Vec3 up;       // the surface's normal
};

struct DeckGeometry {
    std::vector<engine::Vec3> positions;  // three per triangle
    std::vector<engine::Vec3> normals;
    std::vector<engine::Color> colors;
    std::vector<unsigned> indices;
    std::vector<DeckStation> stations;    // entry to exit, as the mesh is cut
    engine::Vec3 exit_position{0, 0, 0};
    float exit_heading = 0;               // degrees about y
    float line_length = 0;                // m along the centre line
};

// False when the numbers make no deck; `error` says which and why.
bool check_deck(const DeckParams& p, std::string* error);
DeckGeometry build_deck(const DeckParams& p);
// The riding line at t in 0..1 of the piece, without building the mesh.
DeckStation deck_station(const DeckParams& p, float t);

}  // namespace game::course

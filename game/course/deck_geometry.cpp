#include "game/course/deck_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace game::course {

namespace {

using engine::Color;
using engine::Vec3;

constexpr float kPi = 3.14159265358979f;
constexpr float kDegrees = kPi / 180;
constexpr float kSegmentTurn = 5;    // degrees of turn per cut of a curved piece
constexpr float kSegmentLength = 1;  // m per cut of a piece whose height curves

bool turns(const DeckParams& p) { return std::abs(p.turn) > 1e-4f; }

float smoothstep(float x) {
    x = std::clamp(x, 0.0f, 1.0f);
    return x * x * (3 - 2 * x);
}

// Height of the surface above the entry at t, for pieces without steps.
float height(const DeckParams& p, float t) {
    if (p.profile == "smooth") return p.rise * smoothstep(t);
    if (p.profile == "kick") return p.rise * t * t;
    return p.rise * t;
}

float bank_at(const DeckParams& p, float t) {
    if (p.bank_ease <= 0) return p.bank;
    return p.bank * std::min(smoothstep(t / p.bank_ease), smoothstep((1 - t) / p.bank_ease));
}

// The level centre line at t: position without height, and heading.
void centre(const DeckParams& p, float t, Vec3* position, float* heading) {
    if (!turns(p)) {
        *position = {0, 0, p.length * t};
        *heading = 0;
        return;
    }
    const float a = std::abs(p.turn) * kDegrees * t;
    const float side = p.turn > 0 ? 1.0f : -1.0f;
    *position = {side * p.radius * (1 - std::cos(a)), 0, p.radius * std::sin(a)};
    *heading = p.turn * t;
}

DeckStation station_at(const DeckParams& p, float t, float h) {
    Vec3 c;
    float heading = 0;
    centre(p, t, &c, &heading);
    c.y = h;
    const float psi = heading * kDegrees;
    const Vec3 f{std::sin(psi), 0, std::cos(psi)};
    const Vec3 r{std::cos(psi), 0, -std::sin(psi)};
    // Outer edge up: the left edge in a right turn, the right edge in a left turn (and on a straight).
    const float side = p.turn > 0 ? 1.0f : -1.0f;
    const float phi = bank_at(p, t) * kDegrees;
    const Vec3 right = r * std::cos(phi) - engine::kUp * (side * std::sin(phi));
    const Vec3 up = engine::kUp * std::cos(phi) + r * (side * std::sin(phi));
    return {c, f, right, up};
}

// Where the mesh is cut along the piece: t and the height there. Steps cut twice at each riser.
std::vector<std::pair<float, float>> cuts(const DeckParams& p) {
    std::vector<std::pair<float, float>> out;
    if (p.steps > 0) {
        const float step = p.rise / static_cast<float>(p.steps);
        // Half a tread at each end, so that a step piece joins flat decks level at both ends.
        out.push_back({0, 0});
        for (int k = 0; k < p.steps; ++k) {
            const float t = (k + 0.5f) / static_cast<float>(p.steps);
            out.push_back({t, step * static_cast<float>(k)});
            out.push_back({t, step * static_cast<float>(k + 1)});
        }
        out.push_back({1, p.rise});
        return out;
    }
    int n = 1;
    if (turns(p)) n = std::max(n, static_cast<int>(std::ceil(std::abs(p.turn) / kSegmentTurn)));
    const bool curved_height = p.rise != 0 && p.profile != "linear";
    const float line = turns(p) ? p.radius * std::abs(p.turn) * kDegrees : p.length;
    if (curved_height || (p.bank != 0 && p.bank_ease > 0))
        n = std::max(n, static_cast<int>(std::ceil(line / kSegmentLength)));
    n = std::min(n, 720);
    for (int i = 0; i <= n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n);
        out.push_back({t, height(p, t)});
    }
    return out;
}

class MeshWriter {
public:
    explicit MeshWriter(DeckGeometry& g) : g_(g) {}

    // Two triangles a b c, a c d facing `outward`.
    void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 outward, const Color& color) {
        triangle(a, b, c, outward, color);
        triangle(a, c, d, outward, color);
    }

private:
    void triangle(Vec3 a, Vec3 b, Vec3 c, Vec3 outward, const Color& color) {
        Vec3 n = glm::cross(b - a, c - a);
        const float len = glm::length(n);
        if (len < 1e-9f) return;  // a riser of no height, a cap of no thickness
        if (glm::dot(n, outward) < 0) {
            std::swap(b, c);
            n = -n;
        }
        n /= len;
        for (const Vec3& v : {a, b, c}) {
            g_.indices.push_back(static_cast<unsigned>(g_.positions.size()));
            g_.positions.push_back(v);
            g_.normals.push_back(n);
            g_.colors.push_back(color);
        }
    }

    DeckGeometry& g_;
};

// A wall along one edge (side -1 left, +1 right): a closed box section standing on the surface.
void wall(MeshWriter& w, const std::vector<DeckStation>& stations, const DeckParams& p, float side) {
    const float outer = side * p.width / 2, inner = side * (p.width / 2 - p.wall_width);
    auto corners = [&](const DeckStation& s) {
        const Vec3 o = s.position + s.right * outer, i = s.position + s.right * inner, h = s.up * p.wall_height;
        return std::array<Vec3, 4>{i, o, o + h, i + h};  // inner foot, outer foot, outer top, inner top
    };
    for (size_t k = 0; k + 1 < stations.size(); ++k) {
        const auto a = corners(stations[k]), b = corners(stations[k + 1]);
        const DeckStation& s = stations[k];
        w.quad(a[1], b[1], b[2], a[2], s.right * side, p.wall_color);   // outer face
        w.quad(a[0], a[3], b[3], b[0], -s.right * side, p.wall_color);  // inner face, towards the rider
        w.quad(a[3], a[2], b[2], b[3], s.up, p.wall_color);             // top
        w.quad(a[0], b[0], b[1], a[1], -s.up, p.wall_color);            // foot, on the deck
    }
    auto end = [&](const DeckStation& s, Vec3 outward) {
        const auto c = corners(s);
        w.quad(c[0], c[1], c[2], c[3], outward, p.wall_color);
    };
    end(stations.front(), -stations.front().forward);
    end(stations.back(), stations.back().forward);
}

}  // namespace

bool check_deck(const DeckParams& p, std::string* error) {
    auto bad = [&](const std::string& why) {
        *error = why;
        return false;
    };
    auto finite = [](float v) { return std::isfinite(v); };
    if (!finite(p.length) || !finite(p.width) || !finite(p.thickness) || !finite(p.rise) || !finite(p.turn) ||
        !finite(p.radius) || !finite(p.bank) || !finite(p.bank_ease) || !finite(p.kerb))
        return bad("every size and angle must be a finite number");
    if (!turns(p) && !(p.length > 0)) return bad("length must be above 0");
    if (!(p.width > 0)) return bad("width must be above 0");
    if (!(p.thickness > 0)) return bad("thickness must be above 0");
    if (turns(p) && !(p.radius > p.width / 2)) return bad("radius must be more than half the width");
    if (std::abs(p.turn) > 360) return bad("turn must be within -360 to 360 degrees");
    if (std::abs(p.bank) >= 60) return bad("bank must be less than 60 degrees");
    if (p.bank_ease < 0 || p.bank_ease > 0.5f) return bad("bank_ease must be from 0 to 0.5");
    if (p.kerb < 0 || p.kerb * 2 >= p.width) return bad("kerb must be from 0 to under half the width");
    if (p.steps < 0 || p.steps > 100) return bad("steps must be from 0 to 100");
    if (p.profile != "linear" && p.profile != "smooth" && p.profile != "kick")
        return bad("profile must be \"linear\", \"smooth\" or \"kick\"");
    if (p.walls != "none" && p.walls != "left" && p.walls != "right" && p.walls != "both")
        return bad("walls must be \"none\", \"left\", \"right\" or \"both\"");
    if (p.walls != "none" && !(p.wall_height > 0 && std::isfinite(p.wall_height)))
        return bad("wall_height must be above 0");
    if (p.walls != "none" && !(p.wall_width > 0 && p.wall_width * 2 < p.width))
        return bad("wall_width must be above 0 and under half the width");
    return true;
}

DeckStation deck_station(const DeckParams& p, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    float h = height(p, t);
    if (p.steps > 0) {
        const float n = static_cast<float>(p.steps);
        h = p.rise / n * std::clamp(std::floor(t * n + 0.5f), 0.0f, n);
    }
    return station_at(p, t, h);
}

DeckGeometry build_deck(const DeckParams& p) {
    DeckGeometry g;
    for (auto& [t, h] : cuts(p)) g.stations.push_back(station_at(p, t, h));
    for (size_t i = 1; i < g.stations.size(); ++i)
        g.line_length += glm::length(g.stations[i].position - g.stations[i - 1].position);
    const DeckStation& last = g.stations.back();
    g.exit_position = last.position;
    g.exit_heading = p.turn;

    // Across the surface, left to right: the edges and, with kerbs, where they end.
    const float half = p.width / 2;
    std::vector<float> across{-half, half};
    if (p.kerb > 0) across = {-half, -half + p.kerb, half - p.kerb, half};

    MeshWriter w(g);
    for (size_t i = 0; i + 1 < g.stations.size(); ++i) {
        const DeckStation& a = g.stations[i];
        const DeckStation& b = g.stations[i + 1];
        const Vec3 along = b.position - a.position;
        // A step's riser stands upright and faces the rider coming up (or going on, down the steps).
        const bool riser = glm::length(along) > 1e-6f && std::abs(glm::normalize(along).y) > 0.99f;
        const Vec3 outward = riser ? (p.rise > 0 ? -a.forward : a.forward) : glm::normalize(a.up + b.up);
        for (size_t j = 0; j + 1 < across.size(); ++j) {
            const bool kerb = p.kerb > 0 && (j == 0 || j + 2 == across.size());
            w.quad(a.position + a.right * across[j], a.position + a.right * across[j + 1],
                   b.position + b.right * across[j + 1], b.position + b.right * across[j], outward,
                   kerb ? p.kerb_color : p.color);
        }
        const Vec3 al = a.position - a.right * half, ar = a.position + a.right * half;
        const Vec3 bl = b.position - b.right * half, br = b.position + b.right * half;
        const Vec3 adown = a.up * p.thickness, bdown = b.up * p.thickness;
        const Vec3 down = -glm::normalize(a.up + b.up);
        // The underside is cut where the top is, so that its edges meet the end caps' edges.
        for (size_t j = 0; j + 1 < across.size(); ++j)
            w.quad(a.position + a.right * across[j] - adown, a.position + a.right * across[j + 1] - adown,
                   b.position + b.right * across[j + 1] - bdown, b.position + b.right * across[j] - bdown, down,
                   p.color);
        w.quad(al, bl, bl - bdown, al - adown, -a.right, p.color);
        w.quad(ar, br, br - bdown, ar - adown, a.right, p.color);
    }
    auto cap = [&](const DeckStation& s, Vec3 outward) {
        const Vec3 d = s.up * p.thickness;
        for (size_t j = 0; j + 1 < across.size(); ++j) {
            const Vec3 l = s.position + s.right * across[j], r = s.position + s.right * across[j + 1];
            w.quad(l, r, r - d, l - d, outward, p.color);
        }
    };
    cap(g.stations.front(), -g.stations.front().forward);
    cap(last, last.forward);
    if (p.walls == "left" || p.walls == "both") wall(w, g.stations, p, -1);
    if (p.walls == "right" || p.walls == "both") wall(w, g.stations, p, 1);
    return g;
}

}  // namespace game::course

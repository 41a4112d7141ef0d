#pragma once
// A snapshot of the progress store, one whole number per store field, in the store's order. Kept as
// a plain record so that a binary serialiser could write it as it stands.

#include <cstdint>

namespace game {

struct playerData {
    int32_t rC_U = 0;   // redCar
    int32_t yC_U = 0;   // yellowCar
    int32_t gC_U = 0;   // greenCar
    int32_t bC_U = 0;   // blueCar
    int32_t hGy_U = 0;  // hammerGrey
    int32_t hGr_U = 0;  // hammerGreen
    int32_t goC_U = 0;  // goldenCar
    int32_t wtC_U = 0;  // whiteCar
    int32_t rCN_U = 0;  // RedCarNew
    int32_t oC_U = 0;   // OrangeCar
    int32_t bCN_U = 0;  // BlueCarNew
    int32_t c_car = 0;  // current_vehicle
    int32_t t_C = 0;    // total_cash
    int32_t l1 = 0, l2 = 0, l3 = 0, l4 = 0, l5 = 0, l6 = 0, l7 = 0, l8 = 0, l9 = 0, l10 = 0, l11 = 0, l12 = 0;
    int32_t sou = 0;    // sound
    int32_t mus = 0;    // music
    int32_t qs = 0;     // quality_value

    playerData() = default;
};

}  // namespace game

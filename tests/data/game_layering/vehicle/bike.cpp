#include "game/vehicle/bike.h"
#include "game/level/controller.h"

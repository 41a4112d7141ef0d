#pragma once
#include "game/vehicle/bike.h"

// A simulation file that reaches up into the driver: the include check
// must refuse it (ctest layers.planted_upward_include_fails).
#include "sim/entity.h"

#include "driver/demo.h"

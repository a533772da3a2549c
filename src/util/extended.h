// The coprocessor's extended format.  Expressions the simulation and the
// projection form "at extended precision" are computed in this type and
// rounded to float only where the value is stored.
#pragma once

using Extended = long double;

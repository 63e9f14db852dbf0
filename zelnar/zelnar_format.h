#pragma once

#include "records/anemometer_format.h"

// The Zelnar format: a text configuration header, then frames of one
// length, each ended by the separator 0xBA 0xBA.
const AnemometerFormat& ZelnarFormat();

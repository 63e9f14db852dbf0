#pragma once

#include "records/anemometer_format.h"

// The Veltrane format: messages of four kinds, each a doubled kind byte
// and a checksum, found by a scan of the whole file.
const AnemometerFormat& VeltraneFormat();

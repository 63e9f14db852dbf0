#pragma once

#include "records/anemometer_format.h"

// A format that exists only in the tests, to show what adding one takes:
// records of four bytes, 0xC7 0xC7, a value V and its complement, the value
// V / 2 in the column "T"; a record whose complement is wrong is counted
// as damaged and skipped byte by byte.
const AnemometerFormat& TestFormat();

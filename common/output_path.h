#pragma once

#include <string>

// The ".log" path for an input path: the input less its last four
// characters, with ".log" appended (C:\data\run1.bny gives C:\data\run1.log).
// An input that already ends in ".log" (in any letter case) would be named
// itself; its output then goes to the input path with ".log" appended
// (run1.log gives run1.log.log), so the input is never replaced.
std::string OutputPathFor(const std::string& input_path);

class LineList;

// Saves `lines` as the ".log" file of `input_path`. The old file of that
// name is replaced as a whole, never written into, so the input stays as it
// is even when a link of that name leads to it.
void SaveConversionOutput(const LineList& lines, const std::string& input_path);

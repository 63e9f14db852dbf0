#pragma once

#include <string>

// The path of an output of `input_path` with the extension `extension`
// (".log" for the converted lines), always in the input's own folder. When
// the input's own name (after its last path separator) is longer than four
// characters and ends in a dot and three characters none of which is a dot,
// not all three digits, those four characters are replaced
// (C:\data\run1.bny gives C:\data\run1.log); otherwise the extension is
// appended to the whole path (survey/001 gives survey/001.log, run1.data
// gives run1.data.log, survey.001 gives survey.001.log). Characters are those of
// the UTF-8 name, not bytes (Ørsted.dåt gives Ørsted.log). A name that
// already ends in the extension, or in ".log" (in any letter case), keeps
// it and gains another (run1.log gives run1.log.log), so an output never
// takes the input's name. Separators are "/" and, on Windows, "\".
std::string OutputPathFor(const std::string& input_path, const std::string& extension = ".log");

// The same output name, in `folder` instead of the input's own folder; with
// an empty `folder`, OutputPathFor itself. A separator at the end of
// `folder` is not doubled; on Windows the one put between them is that of
// the folder (C:\out gives C:\out\run1.log, C:/out gives C:/out/run1.log),
// "\" where it has none.
std::string OutputPathIn(const std::string& folder, const std::string& input_path,
                         const std::string& extension = ".log");

/*
 * Words the mismatch between the type a file was converted as and the kind its first bytes show,
 * for the windows and for the command line. The file is not read here: the kind found arrives in
 * the result or as an argument. The formats supply their own phrases, which are joined into
 * sentences.
 */
#include "conversion/kind_hint.h"

#include "conversion/formats.h"

std::string FileNameOf(std::string_view path) {
#ifdef _WIN32
  const std::size_t separator = path.find_last_of("/\\");
#else
  const std::size_t separator = path.find_last_of('/');
#endif
  return std::string(separator == std::string_view::npos ? path : path.substr(separator + 1));
}

std::string KindHintText(std::string_view path, const AnemometerFormat* type,
                         const ConversionResult& result) {
  if (!result.report || !type || !result.other_kind || result.other_kind == type) return {};
  const AnemometerFormat& shown = *result.other_kind;
  const std::string name = FileNameOf(path);
  // The first letter is left off because the words follow a colon in one sentence and a full stop
  // in the other.
  const std::string choose = "hoose \"" + shown.Name() + "\" and convert it again.";
  if (result.records != 0)
    return name + " " + shown.ShownBy() + ", not " + type->RecordsName() + ": c" + choose;
  std::string none = type->NoRecordName() + " found";
  // ASCII arithmetic, right only for a phrase that begins with a to z: 'n' is 110 - 97 + 65 = 78,
  // 'N'.
  none[0] = static_cast<char>(none[0] - 'a' + 'A');
  return none + ": " + name + " " + shown.ShownBy() + ". C" + choose;
}

std::string OtherKindText(const AnemometerFormat& type, const AnemometerFormat& other_kind) {
  return "the file " + other_kind.ShownBy() + ", not " + type.RecordsName() + ": try --type " +
         other_kind.Key();
}

std::string NoRecordText(const AnemometerFormat* type, const AnemometerFormat* other_kind) {
  if (!type) {
    std::string text;
    for (const AnemometerFormat* format : AttemptOrder())
      text += (text.empty() ? "" : " and ") + format->NoRecordName();
    return text + " found";
  }
  std::string text = type->NoRecordName() + " found";
  if (other_kind && other_kind != type)
    text += "; the file " + other_kind->ShownBy() + ": try --type " + other_kind->Key();
  return text;
}

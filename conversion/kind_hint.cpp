#include "conversion/kind_hint.h"

std::string FileNameOf(std::string_view path) {
#ifdef _WIN32
  const std::size_t separator = path.find_last_of("/\\");
#else
  const std::size_t separator = path.find_last_of('/');
#endif
  return std::string(separator == std::string_view::npos ? path : path.substr(separator + 1));
}

std::string KindHintText(std::string_view path, AnemometerType type,
                         const ConversionResult& result) {
  if (!result.report) return {};
  const bool records = result.records != 0;
  std::string text;
  if (type == AnemometerType::kZelnar && result.other_kind == KindSignature::kVeltrane)
    text = records ? kZelnarRecordsOfVeltrane : kNoZelnarFrameInVeltrane;
  else if (type == AnemometerType::kVeltrane && result.other_kind == KindSignature::kZelnar)
    text = records ? kVeltraneMessagesOfZelnar : kNoVeltraneMessageInZelnar;
  else
    return {};
  const std::size_t at = text.find("%1");
  return text.replace(at, 2, FileNameOf(path));
}

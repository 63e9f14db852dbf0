#include "app/design_fonts.h"

#include <QFontDatabase>
#include <QFontInfo>

namespace {

constexpr int kPointSize = 8;

QFont SystemFont(QFontDatabase::SystemFont which) {
  QFont font = QFontDatabase::systemFont(which);
  font.setPointSize(kPointSize);
  return font;
}

}  // namespace

QFont DesignFont() {
  const QString family = QStringLiteral("MS Sans Serif");
  if (!QFontDatabase::hasFamily(family)) return SystemFont(QFontDatabase::GeneralFont);
  return QFont(family, kPointSize);
}

QFont ViewFont() {
  // A font of the same metrics that the system offers for "Courier New"
  // serves as well as the family itself.
  QFont font(QStringLiteral("Courier New"), kPointSize);
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  if (QFontInfo(font).fixedPitch()) return font;
  return SystemFont(QFontDatabase::FixedFont);
}

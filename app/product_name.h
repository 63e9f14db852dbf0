#pragma once

#include <QString>

// What the product is called: the main window's caption, and the title of
// the program's dialogs. The desktop entry's name and the package's
// description give the same.
inline const QString kProductName = QStringLiteral("Tresk Anemometer Binary to ASCII Converter");

#pragma once

#include <QFont>

// The windows' fonts: "MS Sans Serif" 8 points for labels, buttons and the
// About text, "Courier New" 8 points for the views. Where a family is not
// installed, the system's proportional or fixed-pitch font takes its place
// at the same size.
QFont DesignFont();
QFont ViewFont();

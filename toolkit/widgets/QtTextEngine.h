#pragma once
// Text and fonts: the Qt text engine behind TCanvas text.
#include <QtCore/QString>
#include <QtGui/QFont>

#include "toolkit/graphics/Canvas.h"

// The QFont that stands for `font`: "MS Sans Serif" (not on Linux) becomes a
// common sans-serif font of the same pixel height; no antialiasing, so text
// pixels are crisp.
QFont ToQFont(const TFont& font);
// The family used for "MS Sans Serif".
QString SansSerifFallbackFamily();
// Installs the ITextEngine built on QFont/QPainter for every TCanvas
// (Initialize does it; a QGuiApplication must exist).
void InstallQtTextEngine();

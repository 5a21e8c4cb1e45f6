// The text engine behind TCanvas text: Qt's font engine draws into a scratch
// image that holds the target area, which then goes back into the bitmap
// with zero top bytes.
#include <QtGui/QFontDatabase>
#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <algorithm>

#include "toolkit/widgets/QtTextEngine.h"
#include "toolkit/widgets/WidgetsInternal.h"

QString SansSerifFallbackFamily() {
  static const QString family = [] {
    // Arial's metrics come closest to the widths the controls were laid out
    // for, and these fonts are well hinted, which crisp text needs; DejaVu
    // Sans is on nearly every Linux desktop but runs wider.
    const QStringList available = QFontDatabase::families();
    for (const char* name :
         {"MS Sans Serif", "Liberation Sans", "Arimo", "DejaVu Sans Condensed", "DejaVu Sans"})
      for (const QString& family : available)
        if (family.compare(QLatin1String(name), Qt::CaseInsensitive) == 0 ||
            family.startsWith(QLatin1String(name) + QLatin1String(" ["), Qt::CaseInsensitive))
          return family;
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
  }();
  return family;
}

QFont ToQFont(const TFont& font) {
  QFont f;
  const QString name = QString::fromStdString(font.Name);
  if (name.isEmpty() || name.compare(QLatin1String("MS Sans Serif"), Qt::CaseInsensitive) == 0)
    f.setFamily(SansSerifFallbackFamily());
  else
    f.setFamilies({name, SansSerifFallbackFamily()});
  // Height is the character height in pixels (the em size).
  f.setPixelSize(std::max(1, std::abs(font.Height)));
  f.setBold(font.Bold);
  // Crisp text: every pixel either ink or background, as on the bitmap
  // fonts that the controls were laid out for.
  f.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferMatch));
  f.setHintingPreference(QFont::PreferFullHinting);
  return f;
}

namespace {

class QtTextEngine : public ITextEngine {
 public:
  void TextOut(TBitmap& target, int32_t x, int32_t y, std::string_view text, const TFont& font,
               const TColor* background) override {
    const QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
    const QFont f = ToQFont(font);
    const QFontMetrics metrics(f);
    const int64_t w = metrics.horizontalAdvance(s), h = metrics.height();
    // The text cell, clipped to the bitmap.
    const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(int64_t(x) + w, target.Width());
    const int64_t bottom = std::min<int64_t>(int64_t(y) + h, target.Height());
    if (left >= right || top >= bottom) return;
    const int cw = int(right - left), ch = int(bottom - top);
    QImage scratch(cw, ch, QImage::Format_RGB32);
    for (int row = 0; row < ch; ++row) {
      const uint32_t* from = target.ScanLine(int32_t(top + row)) + left;
      auto* to = reinterpret_cast<uint32_t*>(scratch.scanLine(row));
      for (int i = 0; i < cw; ++i) to[i] = from[i] | 0xFF000000u;
    }
    {
      QPainter painter(&scratch);
      painter.translate(double(int64_t(x) - left), double(int64_t(y) - top));
      if (background) painter.fillRect(QRect(0, 0, int(w), int(h)), ToQColor(*background));
      painter.setFont(f);
      painter.setPen(ToQColor(font.Color));
      painter.drawText(QPointF(0, metrics.ascent()), s);
    }
    for (int row = 0; row < ch; ++row) {
      const auto* from = reinterpret_cast<const uint32_t*>(scratch.constScanLine(row));
      uint32_t* to = target.ScanLine(int32_t(top + row)) + left;
      for (int i = 0; i < cw; ++i) to[i] = from[i] & kColourBits;
    }
  }

  int32_t TextWidth(std::string_view text, const TFont& font) override {
    return QFontMetrics(ToQFont(font))
        .horizontalAdvance(QString::fromUtf8(text.data(), qsizetype(text.size())));
  }

  int32_t TextHeight(std::string_view, const TFont& font) override {
    return QFontMetrics(ToQFont(font)).height();
  }
};

}  // namespace

void InstallQtTextEngine() {
  static QtTextEngine engine;
  SetTextEngine(&engine);
}

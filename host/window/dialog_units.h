// Dialog units: positions and sizes of windows and controls are declared in
// units of the window's font, so a window keeps its proportions whatever font
// the desktop resolves. One horizontal unit is a quarter of the font's
// average character width (the mean advance of the 52 Latin letters), one
// vertical unit an eighth of its height.
#ifndef TSRUN_DIALOG_UNITS_H
#define TSRUN_DIALOG_UNITS_H

#include <cstdint>

namespace tsrun {

class DialogUnits {
public:
    DialogUnits() = default;
    DialogUnits(double averageCharWidth, double fontHeight)
        : unitX_(averageCharWidth / 4.0), unitY_(fontHeight / 8.0) {}

    int toPixelsX(int32_t units) const { return round(units * unitX_); }
    int toPixelsY(int32_t units) const { return round(units * unitY_); }
    // Back to units, to the nearest unit, so that a round trip through
    // pixels gives the declared value again.
    int32_t fromPixelsX(int pixels) const { return round(pixels / unitX_); }
    int32_t fromPixelsY(int pixels) const { return round(pixels / unitY_); }
    double unitX() const { return unitX_; }
    double unitY() const { return unitY_; }

private:
    static int round(double v) { return static_cast<int>(v < 0 ? v - 0.5 : v + 0.5); }
    double unitX_ = 1.5;
    double unitY_ = 1.625;
};

}  // namespace tsrun

#endif

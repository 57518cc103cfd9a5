#pragma once

#include <QString>

namespace shell {

// The display scale factor the program runs with on a screen of `logicalDpi` dots per inch,
// as the text stored in the scale-factor store: up to 96 dpi the plain ratio ("0.75", "1"),
// above it the ratio damped by 0.8 and rounded to a whole number.
QString scaleFactorText(double logicalDpi);

} // namespace shell

#include "ScaleFactor.h"

namespace shell {

QString scaleFactorText(double logicalDpi)
{
    // Single precision on purpose: the stored texts were always made this way.
    float factor = static_cast<float>(logicalDpi) / 96.0f;
    if (factor > 1.0f)
        factor = static_cast<float>(static_cast<int>(factor * 0.8f + 0.5f));
    return QString::number(factor, 'g', 6);
}

} // namespace shell

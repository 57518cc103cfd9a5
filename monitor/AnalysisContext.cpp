/*
 * Holds the one shared context, built on the first call.
 */
#include "AnalysisContext.h"

namespace monitor {

AnalysisContext& analysisContext()
{
    static AnalysisContext context;
    return context;
}

} // namespace monitor

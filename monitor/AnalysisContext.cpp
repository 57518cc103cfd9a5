#include "AnalysisContext.h"

AnalysisContext& analysisContext()
{
    static AnalysisContext context;
    return context;
}

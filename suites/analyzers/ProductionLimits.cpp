/*
 * Each rule turns a file limit into its production limit by a fixed offset or factor, except
 * deriveFixedTimebaseLimit, which ignores its argument.
 */
#include "suites/analyzers/ProductionLimits.h"

double deriveLimitFromAmplitudeSpec(double specTolerance)
{
    return 0.85 * specTolerance;
}

double deriveLimitMinusOne(double fileLimit)
{
    return fileLimit - 1.0;
}

double deriveLimitPlusOne(double fileLimit)
{
    return fileLimit + 1.0;
}

// A limit of 2.0 becomes 0.3.
double deriveLimitScaled15(double fileLimit)
{
    return fileLimit * 0.15;
}

double deriveLimitScaled85(double fileLimit)
{
    return fileLimit * 0.85;
}

double deriveLimitScaled89(double fileLimit)
{
    return fileLimit * 0.89;
}

double deriveFixedTimebaseLimit(double /*fileLimit*/)
{
    return 2.5;
}

double deriveVswrLimit(double fileLimit)
{
    return fileLimit - 0.02;
}

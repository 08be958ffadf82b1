// The production-mode limit rules that test classes of every suite share: a class's
// deriveTestLimit is one of these calls.
#pragma once

// 0.85 x the unit's published amplitude tolerance; the file's limit is not used.
double deriveLimitFromAmplitudeSpec(double specTolerance);
double deriveLimitMinusOne(double fileLimit);
double deriveLimitPlusOne(double fileLimit);
double deriveLimitScaled15(double fileLimit);
double deriveLimitScaled85(double fileLimit);
double deriveLimitScaled89(double fileLimit);
// The XKD37A's timebase tolerance in production, whatever the file says: 2.5 ppm.
double deriveFixedTimebaseLimit(double fileLimit);
// A VSWR limit in production: 0.02 below the file's.
double deriveVswrLimit(double fileLimit);

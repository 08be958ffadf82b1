// The application a suite-run benchmark runs its tests in: offscreen, its home, settings and
// results in a temporary folder, the set-up pictures and the shipped test limits loaded, every
// prompt answered by default, every device wait at time scale 0. Made once per program.
#pragma once

void ensureSuiteRunApplication(const char* programName);

// Registers the compiled-in resources (style sheet, pictures, waveforms) of the static program
// library; call once at start-up before any ":/" path is read.
#pragma once

void initAppResources();

// The About box text: program version and the versions of every device library.
#pragma once

#include <QString>

// The program version shown in the About box.
inline constexpr char kProgramVersion[] = "1.13.40";

// Built once at program start (it asks every device library for its version).
const QString& aboutText();

// Builds the text anew; lines separated by "\n", no trailing line break.
QString buildAboutText();

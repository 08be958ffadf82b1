// The program's logging categories, one per area. Debug lines are off unless QT_LOGGING_RULES
// turns them on ("vt.suites.debug=true", or "vt.*.debug=true" for every area); warnings, which
// name something to act on, are always written.
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcApp)         // "vt.app": start-up, the main window
Q_DECLARE_LOGGING_CATEGORY(lcCore)        // "vt.core": prompts and shared services
Q_DECLARE_LOGGING_CATEGORY(lcSession)     // "vt.session": sessions, tests, session and limit files
Q_DECLARE_LOGGING_CATEGORY(lcEquipment)   // "vt.equipment": the Equipment page and its files
Q_DECLARE_LOGGING_CATEGORY(lcInstruments) // "vt.instruments": device wrappers and lab drivers
Q_DECLARE_LOGGING_CATEGORY(lcReport)      // "vt.report": report documents
Q_DECLARE_LOGGING_CATEGORY(lcSuites)      // "vt.suites": the calibration test suites
Q_DECLARE_LOGGING_CATEGORY(lcVnaCal)      // "vt.vnacal": the calibration engine and its editors

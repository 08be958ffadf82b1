#include "core/LogCategories.h"

// Info and above by default: a normal run's console shows no debug line.
Q_LOGGING_CATEGORY(lcApp, "vt.app", QtInfoMsg)
Q_LOGGING_CATEGORY(lcCore, "vt.core", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSession, "vt.session", QtInfoMsg)
Q_LOGGING_CATEGORY(lcEquipment, "vt.equipment", QtInfoMsg)
Q_LOGGING_CATEGORY(lcInstruments, "vt.instruments", QtInfoMsg)
Q_LOGGING_CATEGORY(lcReport, "vt.report", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSuites, "vt.suites", QtInfoMsg)
Q_LOGGING_CATEGORY(lcVnaCal, "vt.vnacal", QtInfoMsg)

// The print requests of a session: the texts that name the device under test (model, serial and,
// for the report, firmware), those of the unit the session's results were measured on or else
// computed anew from the bench's wrappers at every request, and the hand-over to the report or
// certificate builder.
#pragma once

#include "core/DeviceName.h"

#include <QString>

#include <cstdint>

class CalibrationSession;
struct FacilityInfo;

struct DutTexts
{
    QString model;
    QString serial;
    QString firmware;
};

// The texts of the session's DUT as its wrapper holds them now; a DUT that is not attached gives
// "No Device Attached" where the model follows the device type.
DutTexts dutTexts(CalibrationSession& session);
// Whether the texts name a unit: a model, and a serial that is not the "N/A" of the chamber lines
// nor the 0 or 4294967295 a wrapper holds before its first open or after a close.
bool namesAUnit(const DutTexts& texts);
// The unit a report or certificate names: the one the session's results were measured on when
// the session knows it (CalibrationSession::measuredUnit), else the DUT as its wrapper holds it.
// A wrapper's 0 or 4294967295 gives an empty serial.
DutTexts reportedUnit(CalibrationSession& session);

// The chamber lines (VORTA and SP6T sessions) have no serial, no firmware and no certificate.
bool isChamberLine(DeviceName kind);

// A wrapper's serial number read as an unsigned 32-bit number in decimal (-1 reads 4294967295).
QString dutSerialText(int32_t serial);
// Model texts by the KR80 and LT libraries' device-type codes.
QString kr80ModelName(int32_t typeCode);
QString ltModelName(int32_t typeCode);

// Builds and saves the calibration report; a chamber line is always reported as an adjusted,
// not new, unit. While a test runs the operator is told to wait and nothing is built. Returns
// whether a file was written.
bool requestCalibrationReport(CalibrationSession& session, const FacilityInfo* info, bool newDevice,
                              bool unitAdjusted);
// Builds and saves the certificate; a chamber line has none and nothing is asked. While a test
// runs the operator is told to wait and nothing is built. A certificate without a unit serial,
// without a certificate number, without a performed test or with an environment value the
// Information page refuses is printed only when the operator, told what is missing, answers
// "Print anyway"; a refused environment value is left blank. Returns whether a file was written.
bool requestCalibrationCert(CalibrationSession& session, const FacilityInfo* info);

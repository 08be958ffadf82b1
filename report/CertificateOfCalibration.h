// The certificate of calibration of the device under test: letterhead, certificate and customer
// data, the instrument, environment and standards used, the certification and signature, and the
// operator's notes (normally on a second page); saved as a PDF the operator names.
#pragma once

#include <QString>

class CalibrationSession;
struct FacilityInfo;

// Builds the certificate and asks for the file. The condition completed follows the session's
// tests: "In Tolerance" only when every required test was done and every test passed. Returns
// whether a file was written: false when the operator cancelled or the file could not be
// written (which the operator has then been told).
bool writeCertificate(CalibrationSession* session, const FacilityInfo* info, const QString& model,
                      const QString& serial);

// The model suffix of the device options typed as a comma-separated list: "-" and two digits for
// every part that is a number from 0 to 99, nothing for any other part ("1,8" gives "-01-08").
QString certificateOptionSuffix(const QString& deviceOptions);

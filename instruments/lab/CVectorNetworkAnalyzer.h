// The lab network analyzer of the "Vector Network Analyzer" role on GPIB, with its stored
// calibration sets: the VSWR and port tests check, deprecate and save sets and read SWR and
// insertion-loss sweeps with it.
#pragma once

#include "instruments/lab/CTestEquipment.h"

#include <QDate>
#include <QString>

#include <vector>

class CVectorNetworkAnalyzer : public CTestEquipment
{
public:
    // Connects at once to "GPIB0::<address>::INSTR".
    CVectorNetworkAnalyzer(unsigned int address, const QString& displayName);

    ViStatus preset();
    // The analyzer's lowest start and highest stop frequency, Hz; NaN when not read.
    double minStartFrequency();
    double maxStopFrequency();

    // The active set's name without quotes; "No Cal Set selected" when none is active.
    QString activeCalSetName();
    // True when the set of that name is active afterwards (with its stimulus).
    bool activateCalSet(const QString& name);
    // True when the active set is dated in its description ("M-d-yyyy"), not in the future, not
    // older than maxAgeDays and made for start and stop within 1 Hz. Otherwise false with the
    // reason; an expired set also hands out its date.
    bool checkCalSet(double startHz, double stopHz, int maxAgeDays, QDate& expiredDate,
                     QString& reason);
    // Deletes the set of that name (by its identifier) when it can be activated.
    void deleteCalSet(const QString& name);
    // Renames the set to <name>_LOG_<date> and marks it "DEPRECATED"; the name is then free
    // for a new calibration while the old one stays on the analyzer.
    void deprecateCalSet(const QString& name, const QDate& date);
    // deprecateCalSet under a name no set bears yet: <name>_LOG_<date>, the date today's when
    // none is given, and "_2", "_3" ... after it when that name is taken. The log name given,
    // or empty when no set of that name could be activated.
    QString retireCalSet(const QString& name, const QDate& date);
    // Names the active calibration and dates it today.
    void saveCalSet(const QString& name);

    ViStatus setFrequencyRange(double startHz, double stopHz);
    ViStatus setSweepPoints(int count);
    ViStatus setFormatSwr();
    // S11 ("MZ860_VSWR_Meas") or S21 ("TWX3_Insertion_Loss_Meas") as the one measurement shown.
    ViStatus setupVswrMeasurement();
    ViStatus setupInsertionLossMeasurement();

    // One single sweep and its formatted data, one value per point. A read that fails ends the
    // data with the values read; a value that is no number is NaN. A point count that is not
    // read, or outside 0..100001, fetches nothing.
    std::vector<double> fetchFormattedData();

private:
    // Sends a command of at most 63 characters (the analyzer's command buffer); a longer one is
    // not sent and fails.
    ViStatus send(const QString& command);
    // Sends a query and reads its reply (at most 100 bytes) as trimmed text.
    QByteArray query(const QString& command);
    double queryNumber(const QString& command);
    // The set's name or identifier as the analyzer gives it: trimmed, without quotes.
    QString queryName(const QString& command);
    ViStatus setupMeasurement(const QString& parameter, const QString& name);
};

/*
 * Wraps the SCPI commands of a GPIB network analyzer. Every command goes through send, which
 * refuses text longer than 63 bytes. query, queryNumber and queryName read a reply after send
 * succeeds. Calibration sets are handled by name: activateCalSet confirms a switch by reading the
 * active name back. The check, delete, deprecate and retire methods then act on whatever set is
 * active. Measurement setup replaces every trace with one named S-parameter measurement.
 * fetchFormattedData runs one single sweep and reads its ASCII data one value at a time.
 */
#include "instruments/lab/CVectorNetworkAnalyzer.h"

#include "core/TextConstants.h"

#include <QRegularExpression>

#include <cmath>

using TextConstants::kCalSetDateFormat;
using TextConstants::kNoCalSet;

namespace {

// The limit is compared against the Latin-1 byte count in send.
constexpr int kMaxCommandLength = 63;
// This bound keeps a bad point-count reply from driving the reserve and read loop in
// fetchFormattedData.
constexpr int kMaxPoints = 100001;
// Each value of the analyzer's ASCII data: 19 characters and its separator.
constexpr ViUInt32 kValueBytes = 20;

const QString kVswrMeasurement = QStringLiteral("MZ860_VSWR_Meas");
const QString kInsertionLossMeasurement = QStringLiteral("TWX3_Insertion_Loss_Meas");

// Removes double and single quotes anywhere in the text after trimming, so a reply of
// "\"Cal_A\"\n" gives Cal_A.
QString quotedName(const QByteArray& reply)
{
    QString name = QString::fromLatin1(reply).trimmed();
    name.remove(QLatin1Char('"'));
    name.remove(QLatin1Char('\''));
    return name;
}

} // namespace

CVectorNetworkAnalyzer::CVectorNetworkAnalyzer(unsigned int address, const QString& displayName)
    : CTestEquipment(displayName)
{
    // connectGpib sets the 5 s I/O timeout this analyzer needs.
    connectGpib(address);
}

ViStatus CVectorNetworkAnalyzer::send(const QString& command)
{
    const QByteArray text = command.toLatin1();
    // VISA error codes are negative, so callers' "< 0" checks treat an overlong command as a
    // failed send.
    if (text.size() > kMaxCommandLength)
        return VI_ERROR_INV_PARAMETER;
    return writeCommand(text);
}

QByteArray CVectorNetworkAnalyzer::query(const QString& command)
{
    // A failed send yields an empty reply, which callers see as an empty name or zero.
    if (send(command) < 0)
        return QByteArray();
    return readReply(100).trimmed();
}

double CVectorNetworkAnalyzer::queryNumber(const QString& command)
{
    // NaN marks "not read"; callers test it with comparisons that NaN fails.
    if (send(command) < 0)
        return std::nan("");
    return readReading(100);
}

QString CVectorNetworkAnalyzer::queryName(const QString& command)
{
    return quotedName(query(command));
}

ViStatus CVectorNetworkAnalyzer::preset()
{
    return send(QStringLiteral("SYSTEM:PRESET"));
}

double CVectorNetworkAnalyzer::minStartFrequency()
{
    return queryNumber(QStringLiteral("SENS:FREQ:START? MIN"));
}

double CVectorNetworkAnalyzer::maxStopFrequency()
{
    return queryNumber(QStringLiteral("SENS:FREQ:STOP? MAX"));
}

QString CVectorNetworkAnalyzer::activeCalSetName()
{
    return queryName(QStringLiteral("SENS:CORR:CSET:ACT? NAME"));
}

bool CVectorNetworkAnalyzer::activateCalSet(const QString& name)
{
    // The name is wrapped in single quotes. Success is judged by reading the active name back, not
    // by the send status.
    if (send(QStringLiteral("SENS:CORR:CSET:ACT '%1',1").arg(name)) < 0)
        return false;
    // The comparison is exact, so any difference in case counts as a failed activation.
    return activeCalSetName() == name;
}

bool CVectorNetworkAnalyzer::checkCalSet(double startHz, double stopHz, int maxAgeDays,
                                         QDate& expiredDate, QString& reason)
{
    // The checks run in a fixed order, and the first failure sets reason and returns. Only the
    // expiry branch writes expiredDate.
    if (activeCalSetName() == kNoCalSet) {
        reason = QStringLiteral("Cal unloaded");
        return false;
    }
    const QString description = QString::fromLatin1(query(QStringLiteral("SENS:CORR:CSET:DESC?")));
    // The pattern finds the first run of 1–2 digits, 1–2 digits and 4 digits joined by hyphens
    // anywhere in the description. It is compiled once for all calls.
    static const QRegularExpression datePattern(QStringLiteral("\\d{1,2}-\\d{1,2}-\\d{4}"));
    const QRegularExpressionMatch match = datePattern.match(description);
    if (!match.hasMatch()) {
        reason = QStringLiteral("Date not found");
        return false;
    }
    // A match that fits the pattern but is no real date, such as a month of 13, fails to parse
    // here.
    const QDate date = QDate::fromString(match.captured(), kCalSetDateFormat);
    if (!date.isValid()) {
        reason = QStringLiteral("Date format invalid");
        return false;
    }
    // The age is in days from the set's date to today, so a date after today gives a negative age.
    const qint64 age = date.daysTo(QDate::currentDate());
    if (age < 0) {
        reason = QStringLiteral("Invalid future date");
        return false;
    }
    // An age equal to maxAgeDays still passes: with 30, an age of 30 is accepted and an age of 31
    // is expired.
    if (age > maxAgeDays) {
        expiredDate = date;
        reason = QStringLiteral("Cal expired");
        return false;
    }
    // Written so that a frequency not read (NaN) does not match.
    const double start = queryNumber(QStringLiteral("SENS:FREQ:START?"));
    // The readings must lie within 1 Hz of the expected values. For example, a stored 1e9 passes
    // against 1e9 + 0.5.
    if (!(std::fabs(start - startHz) <= 1.0)) {
        reason = QStringLiteral("Start freqs do not match");
        return false;
    }
    const double stop = queryNumber(QStringLiteral("SENS:FREQ:STOP?"));
    if (!(std::fabs(stop - stopHz) <= 1.0)) {
        reason = QStringLiteral("Stop freqs do not match");
        return false;
    }
    return true;
}

void CVectorNetworkAnalyzer::deleteCalSet(const QString& name)
{
    if (!activateCalSet(name))
        return;
    // The identifier is read while the set is still active, because the preset that follows comes
    // before the delete.
    const QString guid = queryName(QStringLiteral("SENS:CORR:CSET:ACT? GUID"));
    send(QStringLiteral("SYSTEM:PRESET"));
    send(QStringLiteral("SENS:CORR:CSET:DEL '%1'").arg(guid));
}

void CVectorNetworkAnalyzer::deprecateCalSet(const QString& name, const QDate& date)
{
    if (!activateCalSet(name))
        return;
    // For the set "PortA" this gives "PortA_LOG_" followed by the date in kCalSetDateFormat.
    const QString logName = name + QStringLiteral("_LOG_") + date.toString(kCalSetDateFormat);
    // NAME renames the active set, which activateCalSet has just made the named one.
    if (send(QStringLiteral("SENS:CORR:CSET:NAME '%1'").arg(logName)) < 0)
        return;
    send(QStringLiteral("SENS:CORR:CSET:DESC '%1'").arg(QStringLiteral("DEPRECATED")));
    // The active set now bears the log name: this finds nothing under the old one and sends
    // nothing further, which keeps the deprecated set on the analyzer.
    deleteCalSet(name);
}

QString CVectorNetworkAnalyzer::retireCalSet(const QString& name, const QDate& date)
{
    // A day's retired sets stay apart; the bound keeps an analyzer that answers every name
    // from holding the run.
    constexpr int kMaxRetiredPerName = 100;
    // The probing below switches the active set, so the original set must exist before any name is
    // tried.
    if (!activateCalSet(name))
        return QString();
    const QString base = name + QStringLiteral("_LOG_") +
                         (date.isValid() ? date : QDate::currentDate()).toString(kCalSetDateFormat);
    QString logName = base;
    // An activation succeeds only if a set of that name exists, so the loop steps through base,
    // base_2, base_3 and so on until a name fails. When base through base_99 all exist, it stops
    // at base_100 without testing that name.
    for (int n = 2; n <= kMaxRetiredPerName && activateCalSet(logName); ++n)
        logName = base + QStringLiteral("_%1").arg(n);
    // Probing may have left a log set active, so the set to retire is activated again before it is
    // renamed.
    if (!activateCalSet(name))
        return QString();
    if (send(QStringLiteral("SENS:CORR:CSET:NAME '%1'").arg(logName)) < 0)
        return QString();
    send(QStringLiteral("SENS:CORR:CSET:DESC '%1'").arg(QStringLiteral("DEPRECATED")));
    // The log name is returned even if writing the DEPRECATED description failed.
    return logName;
}

void CVectorNetworkAnalyzer::saveCalSet(const QString& name)
{
    // Names the set that is active on the analyzer and stamps today's date into its description.
    if (send(QStringLiteral("SENS:CORR:CSET:NAME '%1'").arg(name)) < 0)
        return;
    send(QStringLiteral("SENS:CORR:CSET:DESC '%1'")
             .arg(QDate::currentDate().toString(kCalSetDateFormat)));
}

ViStatus CVectorNetworkAnalyzer::setFrequencyRange(double startHz, double stopHz)
{
    // %f writes six decimals: 1e9 becomes "SENS:FREQ:START 1000000000.000000", 33 characters,
    // within the send limit.
    const ViStatus status = send(QString::asprintf("SENS:FREQ:START %f", startHz));
    if (status < 0)
        return status;
    return send(QString::asprintf("SENS:FREQ:STOP %f", stopHz));
}

ViStatus CVectorNetworkAnalyzer::setSweepPoints(int count)
{
    return send(QStringLiteral("SENS:SWEEP:POIN %1").arg(count));
}

ViStatus CVectorNetworkAnalyzer::setFormatSwr()
{
    return send(QStringLiteral("CALC:FORMAT SWR"));
}

ViStatus CVectorNetworkAnalyzer::setupMeasurement(const QString& parameter, const QString& name)
{
    // An empty or non-numeric reply converts to 0, so the window is then switched on as well.
    if (query(QStringLiteral("DISPLAY:WINDOW:STATE?")).toInt() == 0)
        send(QStringLiteral("DISPLAY:WINDOW:STATE ON"));
    // All measurements are deleted first, so the new one is the only trace. Only the status of the
    // final select is returned.
    send(QStringLiteral("CALC:PAR:DEL:ALL"));
    // arg fills in the name, then the parameter, giving for example "CALC:PAR
    // 'MZ860_VSWR_Meas',s11".
    send(QStringLiteral("CALC:PAR '%1',%2").arg(name, parameter));
    send(QStringLiteral("DISPLAY:WINDOW:TRACE:FEED '%1'").arg(name));
    return send(QStringLiteral("CALC:PAR:SEL '%1'").arg(name));
}

ViStatus CVectorNetworkAnalyzer::setupVswrMeasurement()
{
    return setupMeasurement(QStringLiteral("s11"), kVswrMeasurement);
}

ViStatus CVectorNetworkAnalyzer::setupInsertionLossMeasurement()
{
    return setupMeasurement(QStringLiteral("s21"), kInsertionLossMeasurement);
}

std::vector<double> CVectorNetworkAnalyzer::fetchFormattedData()
{
    const double count = queryNumber(QStringLiteral("SENS:SWEEP:POIN?"));
    // Written so that NaN fails the check, just like a negative count or one above 100001.
    if (!(count >= 0.0 && count <= kMaxPoints))
        return {};
    // The cast truncates a fractional count.
    const auto n = static_cast<size_t>(count);
    // Continuous sweeping is stopped, then one sweep is started, and *wai holds later commands
    // until it ends. The data read below therefore comes from a finished sweep.
    send(QStringLiteral("INIT:CONT OFF"));
    send(QStringLiteral("INIT:IMM;*wai"));
    if (send(QStringLiteral("CALC:DATA? FDATA")) < 0)
        return {};
    std::vector<double> values;
    values.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        ViStatus status = VI_SUCCESS;
        ViUInt32 got = 0;
        // Each read takes up to kValueBytes, one value and its separator.
        const QByteArray text = readReply(kValueBytes, &status, &got);
        // A failed or empty read ends the data, so the vector can hold fewer than n values.
        if (status < 0 || got == 0)
            break;
        const std::optional<double> value = leadingNumber(text);
        // A value that does not parse, or that isInvalidDataValue rejects, is stored as NaN. This
        // keeps the point positions aligned.
        values.push_back(value && !isInvalidDataValue(*value) ? *value : std::nan(""));
    }
    return values;
}

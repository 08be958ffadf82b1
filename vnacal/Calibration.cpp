/*
 * Loads a calibration from IniSettings. load() wraps read() and logs any error. read() takes the
 * stimulus, kit and metadata, then the measured standards chosen by CalType, recording the last
 * error and carrying on. Refusal counts taken before and after turn any refused value into an
 * error. A grown bound-refusal count puts back the whole record as it was.
 */
#include "vnacal/Calibration.h"

#include "core/LogCategories.h"
#include "vnacal/IniSettings.h"

#include <QCoreApplication>
#include <QDebug>

namespace vnacal {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("Calibration", text);
}

QString indexed(const char* key, int i)
{
    return QLatin1String(key) + QString::number(i);
}

// Maps are stored as StdMap0 to StdMap<N-1>. Each failing map sets the same text, so one or
// several missing give one message and reading goes on.
template <size_t N>
void readMaps(std::array<StdMap, N>& maps, IniSettings& settings, bool& ok, QString& errorText)
{
    for (size_t i = 0; i < N; ++i) {
        if (!readStdMap(maps[i], indexed("StdMap", int(i)), settings)) {
            ok = false;
            errorText = tr("Unable to find standard ID mapping");
        }
    }
}

} // namespace

bool Calibration::load(IniSettings& settings, QString* errorText)
{
    bool ok = true;
    QString text;
    read(settings, ok, text);
    if (!ok)
        qCWarning(lcVnaCal).noquote()
            << "Calibration file" << settings.fileName() << "read with errors:" << text;
    if (errorText != nullptr)
        *errorText = text;
    return ok;
}

void Calibration::read(IniSettings& settings, bool& ok, QString& errorText)
{
    ok = true;
    errorText.clear();
    // Returns at once, leaving valid and every field as they were.
    if (settings.fileRefused()) {
        ok = false;
        errorText = tr("Calibration file %1").arg(settings.firstRefusal());
        return;
    }
    // Shares every trace with this record: putting it back costs nothing.
    const Calibration before = *this;
    // Taken before reading so that only refusals from this read are counted.
    const int boundsBefore = settings.boundRefusalCount();
    const int refusedBefore = settings.refusalCount();
    settings.beginGroup(QStringLiteral("Calibration"));
    int version = 1;
    settings.readInt(QStringLiteral("Version"), version);
    // A wrong version is reported, but the rest of the group is still read.
    if (version != 1) {
        ok = false;
        errorText = tr("Invalid calibration file version.");
    }

    stimulus.read(settings);
    // The kit's own false result is not checked; its refusals show up in the count compared below.
    calKit.read(settings);
    settings.readString(QStringLiteral("CalKitName"), calKit.name, maxKitNameLength);
    // The name comes from the file's base name, not from a key.
    name = settings.baseName();
    settings.readDateTime(QStringLiteral("DateOfCal"), DateOfCal);
    settings.readDouble(QStringLiteral("Temp"), Temp);
    settings.readInt(QStringLiteral("CalType"), CalType);
    settings.readInt(QStringLiteral("CalPort"), CalPort);

    settings.beginGroup(QStringLiteral("MeasuredStandards"));
    // SOLT and SOLR share the two-port layout: MS0 to MS11, MS_HDR0 to MS_HDR11, seven maps, the
    // switch terms and gammas.
    if (CalType == Solt || CalType == Solr) {
        for (int i = 0; i < int(measured.size()); ++i) {
            settings.readComplexVector(indexed("MS", i), measured[size_t(i)]);
            settings.readComplexVector(indexed("MS_HDR", i), measuredHdr[size_t(i)]);
        }
        readMaps(stdMaps, settings, ok, errorText);
        settings.readComplexVector(QStringLiteral("SwitchTermsFwd"), SwitchTermsFwd);
        settings.readComplexVector(QStringLiteral("SwitchTermsRev"), SwitchTermsRev);
        settings.readComplexVector(QStringLiteral("GammaFwd"), GammaFwd);
        settings.readComplexVector(QStringLiteral("GammaRev"), GammaRev);
    } else if (CalType == Sol) {
        for (int i = 0; i < int(solMeasured.size()); ++i)
            settings.readComplexVector(indexed("MS", i), solMeasured[size_t(i)]);
        readMaps(solMaps, settings, ok, errorText);
    } else {
        // No measurements are read, but both groups are still closed below.
        ok = false;
        errorText = tr("Invalid calibration type");
    }
    settings.endGroup();
    settings.endGroup();
    // A refused value (not finite, a count out of range) left its field as it was: the file is
    // damaged, whatever else was read.
    if (settings.refusalCount() != refusedBefore) {
        ok = false;
        errorText = tr("Invalid value: %1").arg(settings.firstRefusal());
    }
    // Only a bound refusal restores the snapshot and returns with valid untouched; every other
    // error keeps what was read and marks the record valid.
    if (settings.boundRefusalCount() != boundsBefore) {
        *this = before;
        return;
    }
    valid = true;
}

} // namespace vnacal

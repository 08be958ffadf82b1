// The readers of the CSV files the fixture suites take from outside: the phase-noise analyzer's
// "NoSpur" file that the operator picks for the JDLT-7, and the losses of a chamber line's last
// passing run that the next run compares against.
#include "FuzzCsvReaders.h"

#include "suites/fixtures/ChamberLossFiles.h"
#include "suites/fixtures/TestPhaseNoise_JDLT7.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <utility>
#include <vector>

namespace FuzzReaders {

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

// --- The JDLT-7's phase-noise file: a row is two finite numbers or a caption of no reading ----

Verdict readPhaseNoiseFile(const QByteArray& bytes)
{
    const QString path = scratchFolder() + QStringLiteral("/NoSpur.csv");
    writeFile(path, bytes);
    const std::pair<double, double> before(1.0, 2.0);
    std::vector<std::pair<double, double>> rows = {before};
    QString refusal;
    if (!TestPhaseNoise_JDLT7::readPhaseNoiseCsv(rows, path, &refusal))
        return refusal.isEmpty() || rows.size() != 1 || rows.front() != before ? Verdict::Misread
                                                                               : Verdict::Refused;
    if (rows.empty() || rows.front() != before)
        return Verdict::Misread;
    for (size_t i = 1; i < rows.size(); ++i) {
        const auto [offset, value] = rows[i];
        const bool reading = std::isfinite(offset) && std::isfinite(value);
        const bool caption = std::isnan(offset) && std::isnan(value);
        if (!reading && !caption)
            return Verdict::Misread;
    }
    return Verdict::Accepted;
}

// --- A chamber line's previous losses: as many points as the file has lines -----------------

Verdict readPreviousLosses(const QByteArray& bytes)
{
    const QString line = QStringLiteral("FUZZ");
    QDir().mkpath(chamberPreviousFolder(line));
    writeFile(chamberPreviousFolder(line) + lossFileName(0, true), bytes);
    const size_t points = std::min<size_t>(size_t(std::max(1, int(bytes.count('\n')))), 1500);
    std::vector<double> losses(points, 0.5);
    if (!readPreviousLossFile(losses, 0, line, true))
        return losses == std::vector<double>(points, 0.5) ? Verdict::Refused : Verdict::Misread;
    for (double loss : losses) {
        if (!std::isfinite(loss))
            return Verdict::Misread;
    }
    return Verdict::Accepted;
}

} // namespace

std::vector<Reader> csvReaders()
{
    return {{"phasenoise", readPhaseNoiseFile}, {"losses", readPreviousLosses}};
}

} // namespace FuzzReaders

#include "instruments/lab/AG8769MSwitch.h"

#include "core/CsvLineBounds.h"

#include "visa.h"
#include "vt_os.h"

#include <QBuffer>
#include <QFile>

#include <cmath>
#include <iterator>

namespace {

// The channel each DUT path closes; 0: none (the path is all channels open).
constexpr int kPathChannels[] = {4, 2, 3, 1, 9, 0};

// The files live beside the program's working directory, one per DUT path.
QByteArray pathLossFileName(int dut)
{
    return QByteArrayLiteral("./AG8769MPathLoss/DUT") + QByteArray::number(dut) +
           QByteArrayLiteral(".csv");
}

} // namespace

AG8769MSwitch::~AG8769MSwitch()
{
    if (isOpen())
        viClose(static_cast<ViSession>(session));
}

bool AG8769MSwitch::open(unsigned int address)
{
    if (resourceManager == -1) {
        ViSession manager = 0;
        if (viOpenDefaultRM(&manager) != VI_SUCCESS)
            return false;
        resourceManager = static_cast<int32_t>(manager);
    } else if (session != -1) {
        return true;
    }

    if (session == -1) {
        const QByteArray resource = "GPIB0::" + QByteArray::number(address) + "::INSTR";
        ViSession instrument = 0;
        if (viOpen(static_cast<ViSession>(resourceManager), resource.constData(), VI_NULL, VI_NULL,
                   &instrument) != VI_SUCCESS) {
            return false;
        }
        session = static_cast<int32_t>(instrument);
    }

    viSetAttribute(static_cast<ViSession>(session), VI_ATTR_TMO_VALUE, 10000);
    viClear(static_cast<ViSession>(session));
    ready = true;
    loadPathLossTables();
    return true;
}

bool AG8769MSwitch::isOpen() const
{
    return resourceManager != -1 && session != -1;
}

bool AG8769MSwitch::selectPath(int path)
{
    if (path < 0 || path >= static_cast<int>(std::size(kPathChannels)) || !isOpen())
        return false;
    const auto instrument = static_cast<ViSession>(session);
    if (viPrintf(instrument, "B1234567890\n") < 0)
        return false;
    vtos::sleepMs(100);
    const int channel = kPathChannels[path];
    if (channel == 0)
        return true;
    if (viPrintf(instrument, "A%d\n", channel) < 0)
        return false;
    vtos::sleepMs(100);
    return true;
}

void AG8769MSwitch::loadPathLossTables()
{
    // Every file is held to its bounds before any table changes: an oversized one leaves every
    // table as it was.
    std::array<QByteArray, kDutPaths> contents;
    std::array<bool, kDutPaths> found{};
    for (int dut = 1; dut <= static_cast<int>(kDutPaths); ++dut) {
        const auto k = static_cast<std::size_t>(dut - 1);
        QFile file(QString::fromLatin1(pathLossFileName(dut)));
        found[k] = file.open(QIODevice::ReadOnly);
        if (!found[k])
            continue;
        const QString what = QStringLiteral("Path loss file DUT%1.csv").arg(dut);
        QString refusal;
        if (!CsvLineBounds::read(file, kPathLossFileBytes, kPathLossLineCharacters, what,
                                 what + QLatin1Char(' '), &contents[k], &refusal)) {
            ready = false;
            errorText = refusal;
            return;
        }
    }

    for (int dut = 1; dut <= static_cast<int>(kDutPaths); ++dut) {
        const auto k = static_cast<std::size_t>(dut - 1);
        std::vector<float>& table = pathLossTables[k];
        table.clear();
        if (found[k]) {
            QBuffer file(&contents[k]);
            file.open(QIODevice::ReadOnly | QIODevice::Text);
            // "<frequency>, <loss>" lines up to the first that is not one; a number that is not
            // finite or is cut short ends the table there, so that its count is refused.
            while (!file.atEnd()) {
                const QList<QByteArray> fields = file.readLine().split(',');
                bool frequencyRead = false;
                bool lossRead = false;
                const float frequency = fields.value(0).trimmed().toFloat(&frequencyRead);
                const float loss = fields.value(1).trimmed().toFloat(&lossRead);
                if (!frequencyRead || !lossRead || !std::isfinite(frequency) ||
                    !std::isfinite(loss))
                    break;
                table.push_back(loss);
            }
        } else {
            // A file that is not there is missing, not one of the wrong length.
            ready = false;
            errorText = QStringLiteral("One or more path loss files missing");
            continue;
        }
        if (table.size() != kPathLossPoints) {
            ready = false;
            errorText = QStringLiteral("Path loss file has invalid number of points");
        }
    }
}

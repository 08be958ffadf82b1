#include "app/AboutText.h"

#include "ej_api.h"
#include "kr_api.h"
#include "lt_api.h"
#include "mz_api.h"
#include "nv_api.h"
#include "xkd_api.h"
#include "ylm_api.h"
#include "zd_api.h"

#include <QStringList>

namespace {

// The HW library is not asked for its version.
constexpr char kHwApiVersion[] = "1.1.3";

// Built at load time, before main runs, as every device library is loaded by then.
const QString builtAtStart = buildAboutText();

} // namespace

QString buildAboutText()
{
    // Each element becomes one line, and the two QString() entries give the empty lines; 3 heading
    // lines, a blank, the device list, a blank and 9 version lines make 15.
    const QStringList lines = {
        QStringLiteral("Veltrace") + QChar(0x00AE),
        QStringLiteral("Copyright Veltrace. All rights reserved."),
        QStringLiteral("Version ") + QLatin1String(kProgramVersion),
        QString(),
        QStringLiteral("Veltrace Calibration Software for KR80A, KR80C, KR80D, ZD600, JDLT-7, "
                       "TWX70, TWX3, LT12B, LT390B, MZ700A, MZ700B, MZ700C, MZ860B, MZ860C, "
                       "NV290, HW17A, HW380A, YLM700, XKD37A, and XKD80A devices"),
        QString(),
        QStringLiteral("KR API Version ") + QString::fromUtf8(krGetAPIVersion()),
        QStringLiteral("ZD API Version ") + QString::fromUtf8(zdGetAPIVersion()),
        QStringLiteral("LT API Version ") + QString::fromUtf8(ltGetAPIVersion()),
        QStringLiteral("NV API Version ") + QString::fromUtf8(nvGetAPIVersion()),
        QStringLiteral("MZ API Version ") + QString::fromUtf8(mzGetAPIVersion()),
        QStringLiteral("HW API Version ") + QLatin1String(kHwApiVersion),
        QStringLiteral("YLM API Version ") + QString::fromUtf8(ylmGetAPIVersion()),
        QStringLiteral("XKD37 API Version ") + QString::fromUtf8(ejGetAPIVersion()),
        QStringLiteral("XKD80 API Version ") + QString::fromUtf8(xkdGetAPIVersion()),
    };
    // join puts the separator only between elements, so the text ends without a line break.
    return lines.join(QLatin1Char('\n'));
}

const QString& aboutText()
{
    return builtAtStart;
}

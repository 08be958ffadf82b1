/*
 * Gives the display text of a standard type from a table in Kind order, Short 0 through Data 4.
 */
#include "vnacal/CalStandard.h"

#include <QCoreApplication>

#include <array>

namespace vnacal {

QString calStandardTypeName(int type)
{
    // QT_TRANSLATE_NOOP only marks the texts for extraction; translate() looks each one up when
    // called.
    static constexpr std::array<const char*, 5> names = {
        QT_TRANSLATE_NOOP("CalStandard", "Short"), QT_TRANSLATE_NOOP("CalStandard", "Open"),
        QT_TRANSLATE_NOOP("CalStandard", "Load"), QT_TRANSLATE_NOOP("CalStandard", "Thru"),
        QT_TRANSLATE_NOOP("CalStandard", "Data")};
    if (type < 0 || type >= int(names.size()))
        return QString();
    return QCoreApplication::translate("CalStandard", names[size_t(type)]);
}

} // namespace vnacal

// The two typefaces of every report and certificate.
#pragma once

#include <QString>

// The documents are laid out for Arial and Times New Roman metrics. Naming the metric-compatible
// Liberation faces outright (rather than "Arial" and "Times", which fontconfig resolves to whatever
// the machine has) keeps the wraps and page ends of a document the same on every station.
namespace ReportFonts {

inline QString sans()
{
    return QStringLiteral("Liberation Sans");
}

inline QString serif()
{
    return QStringLiteral("Liberation Serif");
}

} // namespace ReportFonts

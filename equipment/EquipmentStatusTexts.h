// The status words of the Equipment page's rows, shared by the DUT row and the instrument rows.
#pragma once

#include <QString>

namespace equipmenttexts {

inline const QString kConnected = QStringLiteral("Connected");
inline const QString kNotConnected = QStringLiteral("Not Connected");

} // namespace equipmenttexts

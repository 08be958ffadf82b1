#include "core/DialogWidth.h"

#include <QFont>
#include <QFontMetrics>
#include <QWidget>

#include <algorithm>

namespace {

// The title bar's icon, its three buttons and margins, which the window manager draws.
constexpr int kTitleBarRoom = 140;

} // namespace

int dialogWidthForTitle(const QWidget& dialog, const QString& title, int minimum)
{
    // Title bars commonly draw their text bold.
    QFont font = dialog.font();
    font.setBold(true);
    const int titleWidth = QFontMetrics(font).horizontalAdvance(title);
    return std::max(minimum, titleWidth + kTitleBarRoom);
}

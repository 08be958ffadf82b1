// Fixed-size dialogs whose window title names a thing (an instrument, a kind of item): the width
// that keeps the whole title in view in the window's title bar.
#pragma once

#include <QString>

class QWidget;

// At least `minimum`, and wide enough for the title beside the title bar's icon and buttons.
int dialogWidthForTitle(const QWidget& dialog, const QString& title, int minimum);

/*
 * Pushes the wait cursor for an object's life; NormalCursorDuringPrompt pushes an arrow only over
 * an active override and pops only what it pushed.
 */
#include "core/BusyCursor.h"

#include <QApplication>
#include <QCursor>

BusyCursor::BusyCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor()
{
    QApplication::restoreOverrideCursor();
}

NormalCursorDuringPrompt::NormalCursorDuringPrompt()
{
    if (QApplication::overrideCursor() != nullptr) {
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        m_pushed = true;
    }
}

NormalCursorDuringPrompt::~NormalCursorDuringPrompt()
{
    if (m_pushed)
        QApplication::restoreOverrideCursor();
}

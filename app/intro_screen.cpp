/*
 * Splash page that loads one picture from the resources and paints it stretched over the whole
 * widget, ignoring its aspect ratio.
 */
#include "app/intro_screen.h"

#include <QPainter>

intro_screen::intro_screen(QWidget* parent)
    : QWidget(parent), m_picture(QStringLiteral(":splash.png"))
{
}

void intro_screen::paintEvent(QPaintEvent* event)
{
    // A picture that failed to load is null; then only the base widget paints.
    if (!m_picture.isNull()) {
        QPainter painter(this);
        painter.drawImage(QPoint(0, 0), m_picture.scaled(size(), Qt::IgnoreAspectRatio,
                                                         Qt::SmoothTransformation));
    }
    QWidget::paintEvent(event);
}

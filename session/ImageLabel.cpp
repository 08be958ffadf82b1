#include "session/ImageLabel.h"

#include <QPixmap>
#include <QResizeEvent>

ImageLabel::ImageLabel(QWidget* parent) : QLabel(parent) {}

bool ImageLabel::loadImage(const QString& path)
{
    return m_image.load(path);
}

void ImageLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    if (m_image.isNull())
        return;
    setPixmap(QPixmap::fromImage(
        m_image.scaled(event->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

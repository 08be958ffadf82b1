/*
 * Shows either a picture file, scaled smoothly to the label's size at each resize, or a set-up
 * diagram found by its path and painted directly at the label's current contents size. Loading one
 * kind clears the other: a diagram resets the image, and a file load drops the diagram.
 */
#include "session/ImageLabel.h"

#include "session/SetupDiagram.h"
#include "session/SetupPictures.h"

#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>

ImageLabel::ImageLabel(QWidget* parent) : QLabel(parent) {}

ImageLabel::~ImageLabel() = default;

bool ImageLabel::loadImage(const QString& path, int input)
{
    if (const vtsim::SetupDescription* description = SetupPictures::find(path)) {
        m_diagram = std::make_unique<SetupDiagram>(SetupPictures::forInput(*description, input));
        m_image = QImage();
        m_path = path;
        // clear() removes any pixmap left from an earlier picture, so QLabel has nothing of its
        // own to draw under the diagram.
        clear();
        update();
        return true;
    }
    m_diagram.reset();
    const bool loaded = m_image.load(path);
    m_path = loaded ? path : QString();
    return loaded;
}

void ImageLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    if (m_image.isNull())
        return;
    setPixmap(QPixmap::fromImage(
        m_image.scaled(event->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void ImageLabel::paintEvent(QPaintEvent* event)
{
    if (!m_diagram) {
        QLabel::paintEvent(event);
        return;
    }
    // Drawn anew at every size, so it never blurs.
    QPainter painter(this);
    painter.fillRect(contentsRect(), Qt::white);
    m_diagram->paint(painter, contentsRect());
}

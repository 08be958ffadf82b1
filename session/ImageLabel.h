// A label that shows its picture scaled to the space it is given, keeping the aspect ratio.
#pragma once

#include <QImage>
#include <QLabel>

class ImageLabel : public QLabel
{
public:
    explicit ImageLabel(QWidget* parent = nullptr);

    // Loads the picture at path; false when it does not load (the label then stays empty). The
    // picture is shown from the next resize on.
    bool loadImage(const QString& path);
    const QImage& image() const { return m_image; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage m_image;
};

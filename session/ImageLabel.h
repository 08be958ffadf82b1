// A label that shows its picture scaled to the space it is given, keeping the aspect ratio. A
// test set-up picture with a description is drawn from it at the label's size instead.
#pragma once

#include <QImage>
#include <QLabel>

#include <memory>

class SetupDiagram;

class ImageLabel : public QLabel
{
public:
    explicit ImageLabel(QWidget* parent = nullptr);
    ~ImageLabel() override;

    // Loads the picture at path; false when it neither loads nor names a set-up (the label
    // then stays empty). The picture is shown from the next resize on. A set-up drawn per DUT
    // input names the input given.
    bool loadImage(const QString& path, int input = 1);
    const QImage& image() const { return m_image; }
    // The path of the picture shown; empty when none loaded.
    const QString& path() const { return m_path; }
    // The set-up drawn, or nullptr when the label shows a picture file.
    const SetupDiagram* diagram() const { return m_diagram.get(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    QString m_path;
    std::unique_ptr<SetupDiagram> m_diagram;
};

// The splash page shown until the operator starts a session: one picture, scaled to the page.
#pragma once

#include <QImage>
#include <QWidget>

class intro_screen : public QWidget
{
    Q_OBJECT

public:
    explicit intro_screen(QWidget* parent = nullptr);

    const QImage& picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
};

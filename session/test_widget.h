// The page of one test: what it is for, its setup picture, estimated time and status, the Start
// Test and Abort buttons and the text the test writes while it runs. GUI thread only.
#pragma once

#include <QWidget>

class ImageLabel;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class test_widget : public QWidget
{
    Q_OBJECT

public:
    explicit test_widget(QWidget* parent = nullptr);

    bool setSetupImage(const QString& path);
    // The set-up picture shown (a resource path such as ":/direct.png"); empty when none.
    QString setupImage() const;
    void setDescription(const QString& text);
    void setEstimatedTime(const QString& text);
    void setStartEnabled(bool enabled);
    void setAbortEnabled(bool enabled);
    // Shows a completed run's result: "Passed", "Review" or "Failed".
    void setResult(bool passed, bool reviewOnFail);
    // Adds one paragraph to the output; the view follows only while it stands at the bottom.
    void appendOutput(const QString& line);

signals:
    void startTestClicked();
    void abortTestClicked();

public slots:
    void startTest();
    void abortTest();

private:
    void setStatus(const QString& text, const QString& styleSheet);

    ImageLabel* setupPicture = nullptr;
    bool lastResultPassed = false;
    bool completed = false;
    QPlainTextEdit* output = nullptr;
    QLabel* status = nullptr;
    QLabel* estimatedTime = nullptr;
    QLabel* description = nullptr;
    QPushButton* startButton = nullptr;
    QPushButton* abortButton = nullptr;
};

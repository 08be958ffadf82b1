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

    // The set-up picture; one drawn per DUT input names the input the test measures.
    bool setSetupImage(const QString& path, int input = 1);
    // The set-up picture shown (a resource path such as ":/direct.png"); empty when none.
    QString setupImage() const;
    void setDescription(const QString& text);
    void setEstimatedTime(const QString& text);
    void setStartEnabled(bool enabled);
    void setAbortEnabled(bool enabled);
    // Shows a completed run's result: "Passed", "Review" or "Failed".
    void setResult(bool passed, bool reviewOnFail);
    // Shows the test as never run, as a new page does: a loaded session that holds no run of it
    // replaces any result shown before, and a later Abort has no earlier result to fall back on.
    void setNotPerformed();
    // Adds one paragraph to the output; the view follows the newest line unless the operator
    // has scrolled up to read, and follows again once scrolled back to the bottom.
    void appendOutput(const QString& line);
    // Empties the output and follows the newest line again.
    void clearOutput();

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
    // Whether the output keeps its newest line in sight: where the scroll bar was last put, by
    // the operator or by a new line. The bottom itself moves when lines wrap anew (the bar
    // appearing narrows the pane), which leaves the bar above it without anyone scrolling.
    bool followOutput = true;
    QLabel* status = nullptr;
    QLabel* estimatedTime = nullptr;
    QLabel* description = nullptr;
    QPushButton* startButton = nullptr;
    QPushButton* abortButton = nullptr;
};

/*
 * Builds a test's page and keeps its status line in step with the run. startTest and abortTest are
 * the button slots, and each emits a signal. setResult and setNotPerformed record whether a result
 * exists and whether it passed, and abortTest uses that record to choose what the status falls
 * back to. Two scroll-bar connections and appendOutput share followOutput, which keeps the newest
 * output line in view only while the operator has not scrolled away from the bottom.
 */
#include "session/test_widget.h"

#include "session/ImageLabel.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

const QString kRed = QStringLiteral("color: rgb(255,0,0);");
const QString kGreen = QStringLiteral("color: rgb(0,255,0);");
const QString kYellow = QStringLiteral("color: rgb(160,160,0);");
const QString kBlack = QStringLiteral("color: rgb(0,0,0);");

// Flat group boxes with centred titles frame each section of the page; an empty title gives a
// frame with no caption.
QGroupBox* testPageGroup(const QString& title)
{
    auto* box = new QGroupBox(title);
    box->setFlat(true);
    box->setAlignment(Qt::AlignHCenter);
    return box;
}

QLabel* boldRowLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; } "));
    return label;
}

} // namespace

test_widget::test_widget(QWidget* parent) : QWidget(parent)
{
    output = new QPlainTextEdit;
    output->setObjectName(QStringLiteral("testOutput"));
    output->setTextInteractionFlags(Qt::TextSelectableByMouse);
    output->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    output->setTabStopDistance(80);
    output->setReadOnly(true);
    // A maximum block count of 0 sets no limit, so every line the test writes is kept.
    output->setMaximumBlockCount(0);
    output->setMinimumWidth(300);
    QScrollBar* outputBar = output->verticalScrollBar();
    // Any move of the bar, whether by the operator or by code, decides whether to follow:
    // following is on only when the bar sits at its maximum.
    connect(outputBar, &QScrollBar::valueChanged, this, [this, outputBar](int value) {
        followOutput = value >= outputBar->maximum();
    });
    // When wrapping or new text grows the range while following is on, the bar is pushed to the
    // new bottom; otherwise the operator's place is kept.
    connect(outputBar, &QScrollBar::rangeChanged, this, [this, outputBar](int, int maximum) {
        if (followOutput)
            outputBar->setValue(maximum);
    });

    status = new QLabel(tr("Not yet performed"));
    status->setObjectName(QStringLiteral("testStatus"));
    estimatedTime = new QLabel;
    estimatedTime->setObjectName(QStringLiteral("testEstimatedTime"));
    description = new QLabel;
    description->setObjectName(QStringLiteral("testDescription"));
    description->setWordWrap(true);

    startButton = new QPushButton(tr("Start Test"));
    startButton->setObjectName(QStringLiteral("startTestButton"));
    startButton->setMinimumHeight(50);
    abortButton = new QPushButton(tr("Abort"));
    abortButton->setObjectName(QStringLiteral("abortTestButton"));
    abortButton->setMinimumHeight(50);
    abortButton->setMinimumWidth(60);
    // Abort starts disabled; startTest enables it, and so can the owner through setAbortEnabled.
    abortButton->setEnabled(false);
    connect(startButton, &QPushButton::clicked, this, &test_widget::startTest);
    connect(abortButton, &QPushButton::clicked, this, &test_widget::abortTest);

    setupPicture = new ImageLabel;
    setupPicture->setObjectName(QStringLiteral("testSetupPicture"));
    setupPicture->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setupPicture->setAlignment(Qt::AlignCenter);
    setupPicture->setMinimumSize(400, 400);

    QGroupBox* outputGroup = testPageGroup(tr("Test Output"));
    auto* outputLayout = new QVBoxLayout(outputGroup);
    outputLayout->addWidget(output);

    QGroupBox* setupGroup = testPageGroup(tr("Test Setup"));
    auto* setupLayout = new QVBoxLayout(setupGroup);
    setupLayout->addWidget(setupPicture);

    QGroupBox* formGroup = testPageGroup(QString());
    auto* form = new QFormLayout(formGroup);
    form->setVerticalSpacing(10);
    form->setHorizontalSpacing(40);
    form->addRow(boldRowLabel(tr("Description")), description);
    form->addRow(boldRowLabel(tr("Estimated Time")), estimatedTime);
    form->addRow(boldRowLabel(tr("Status")), status);

    QGroupBox* buttonGroup = testPageGroup(QString());
    auto* buttons = new QHBoxLayout(buttonGroup);
    buttons->addWidget(abortButton, 0);
    buttons->addWidget(startButton, 1);

    auto* left = new QWidget;
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 10, 10, 5);
    leftLayout->addWidget(outputGroup);

    // The picture and the description scroll when the window is too low for them; the
    // buttons stay in sight below.
    auto* about = new QWidget;
    auto* aboutLayout = new QVBoxLayout(about);
    aboutLayout->setContentsMargins(0, 0, 0, 0);
    aboutLayout->addWidget(setupGroup);
    aboutLayout->addWidget(formGroup);
    auto* aboutScroll = new QScrollArea;
    aboutScroll->setFrameShape(QFrame::NoFrame);
    aboutScroll->setWidgetResizable(true);
    aboutScroll->setWidget(about);

    auto* right = new QWidget;
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(10, 10, 10, 5);
    // Stretch 1 gives the scroll area all the spare height, so the button group keeps its own size
    // at the bottom.
    rightLayout->addWidget(aboutScroll, 1);
    rightLayout->addWidget(buttonGroup);

    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setHandleWidth(4);
    // Neither side can be dragged down to nothing, and the handle reacts to hover so that a style
    // can highlight it.
    splitter->setChildrenCollapsible(false);
    splitter->handle(1)->setAttribute(Qt::WA_Hover);
    splitter->setContentsMargins(0, 0, 0, 0);
    splitter->setSizes({static_cast<int>(width() * 0.3), static_cast<int>(width() * 0.7)});

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
}

bool test_widget::setSetupImage(const QString& path, int input)
{
    return setupPicture->loadImage(path, input);
}

QString test_widget::setupImage() const
{
    return setupPicture->path();
}

void test_widget::setDescription(const QString& text)
{
    description->setText(text);
}

void test_widget::setEstimatedTime(const QString& text)
{
    estimatedTime->setText(text);
}

void test_widget::setStartEnabled(bool enabled)
{
    startButton->setEnabled(enabled);
}

void test_widget::setAbortEnabled(bool enabled)
{
    abortButton->setEnabled(enabled);
}

void test_widget::setResult(bool passed, bool reviewOnFail)
{
    completed = true;
    lastResultPassed = passed;
    // Review only changes how a failure is shown: lastResultPassed stays false, just as for
    // Failed.
    if (passed)
        setStatus(tr("Passed"), kGreen);
    else if (reviewOnFail)
        setStatus(tr("Review"), kYellow);
    else
        setStatus(tr("Failed"), kRed);
}

void test_widget::setNotPerformed()
{
    completed = false;
    lastResultPassed = false;
    // An empty style sheet removes the colour of any earlier status.
    setStatus(tr("Not yet performed"), QString());
}

void test_widget::appendOutput(const QString& line)
{
    output->appendPlainText(line);
    if (followOutput)
        output->verticalScrollBar()->setValue(output->verticalScrollBar()->maximum());
}

void test_widget::clearOutput()
{
    output->clear();
    // Reset because an emptied view has no place to keep; the next run's output is followed from
    // its start.
    followOutput = true;
}

void test_widget::startTest()
{
    // The page marks itself in progress; the run's result later replaces this through setResult.
    setStatus(tr("In Progress"), kRed);
    abortButton->setEnabled(true);
    emit startTestClicked();
}

void test_widget::abortTest()
{
    // An abort before any result shows Aborted. After a result, the earlier Passed or Failed comes
    // back, so aborting a re-run does not hide the last completed result.
    if (!completed)
        setStatus(tr("Aborted"), kBlack);
    else if (lastResultPassed)
        setStatus(tr("Passed"), kGreen);
    else
        setStatus(tr("Failed"), kRed);
    // completed and lastResultPassed are left alone, so a second abort shows the same status.
    abortButton->setEnabled(false);
    emit abortTestClicked();
}

void test_widget::setStatus(const QString& text, const QString& styleSheet)
{
    status->setText(text);
    status->setStyleSheet(styleSheet);
}

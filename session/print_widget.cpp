/*
 * Shows the session's results and collects the two print choices. fillResults reads the shared
 * test list, through the pointer given at construction, and rebuilds the table. The New Device box
 * governs the Unit Adjusted box. The buttons become printReport(newDevice, unitAdjusted) and
 * printCert signals for whoever does the printing. The list must outlive the widget.
 */
#include "session/print_widget.h"

#include "session/CalTest.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

print_widget::print_widget(const QList<CalTest*>* tests, QWidget* parent)
    : QWidget(parent), tests(tests)
{
    resultsTable = new QTableWidget;
    resultsTable->setObjectName(QStringLiteral("resultsTable"));
    resultsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    resultsTable->setSortingEnabled(false);
    resultsTable->setColumnCount(2);
    resultsTable->verticalHeader()->setVisible(false);
    resultsTable->setColumnWidth(0, resultsTable->width() / 2);
    resultsTable->setColumnWidth(1, resultsTable->width() / 2 - 1);
    resultsTable->setHorizontalHeaderLabels({tr("Test Name"), tr("Test Status")});

    newDevice = new QCheckBox(tr("New Device"));
    newDevice->setObjectName(QStringLiteral("newDevice"));
    unitAdjusted = new QCheckBox(tr("Unit Adjusted"));
    unitAdjusted->setObjectName(QStringLiteral("unitAdjusted"));
    connect(newDevice, &QCheckBox::clicked, this, &print_widget::isNewClicked);

    auto* reportButton = new QPushButton(tr("Print Test Report"));
    reportButton->setObjectName(QStringLiteral("printReportButton"));
    reportButton->setMinimumHeight(50);
    // qOverload<> picks the argument-less slot rather than the signal of the same name; that slot
    // then emits the signal with the states of the two boxes.
    connect(reportButton, &QPushButton::clicked, this, qOverload<>(&print_widget::printReport));
    auto* certButton = new QPushButton(tr("Print Calibration Certificate"));
    certButton->setObjectName(QStringLiteral("printCertButton"));
    certButton->setMinimumHeight(50);
    connect(certButton, &QPushButton::clicked, this, &print_widget::printCert);

    auto* checkRow = new QHBoxLayout;
    checkRow->addWidget(newDevice);
    checkRow->addWidget(unitAdjusted);
    checkRow->addStretch();
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(reportButton, 60);
    // The stretch factors give the report button about three fifths of the row and the certificate
    // button two fifths.
    buttonRow->addWidget(certButton, 40);

    auto* group = new QGroupBox(tr("Test Results"));
    group->setFlat(true);
    group->setAlignment(Qt::AlignHCenter);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->setSpacing(20);
    groupLayout->addWidget(resultsTable);
    groupLayout->addLayout(checkRow);
    groupLayout->addLayout(buttonRow);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 0);
    layout->addWidget(group);
}

QString print_widget::statusText(const CalTest& test)
{
    // Not Applicable takes precedence over any result, so a test marked that way reads so even
    // after a run.
    if (test.notApplicable)
        return tr("Not Applicable");
    if (test.testPerformed)
        return test.passed ? tr("Passed") : tr("Failed");
    return tr("Not Yet Completed");
}

void print_widget::fillResults()
{
    QList<const CalTest*> shown;
    for (const CalTest* test : *tests) {
        // Null entries and internal tests are skipped, so table rows need not line up with list
        // indexes.
        if (test != nullptr && !test->isInternal)
            shown.append(test);
    }
    // Setting the count to the filtered size drops rows left from an earlier fill; setItem
    // replaces the items of the rows that are kept.
    resultsTable->setRowCount(shown.size());
    for (int row = 0; row < shown.size(); ++row) {
        resultsTable->setItem(row, 0, new QTableWidgetItem(shown[row]->name));
        resultsTable->setItem(row, 1, new QTableWidgetItem(statusText(*shown[row])));
    }
}

void print_widget::printReport()
{
    emit printReport(newDevice->isChecked(), unitAdjusted->isChecked());
}

void print_widget::isNewClicked(bool checked)
{
    // Ticking New Device clears and locks Unit Adjusted; unticking it only unlocks the box, which
    // stays cleared.
    if (checked)
        unitAdjusted->setChecked(false);
    unitAdjusted->setEnabled(!checked);
}

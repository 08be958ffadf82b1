// The last page of a session: every test that is not internal with its status, the New Device
// and Unit Adjusted choices, and the two print requests. It prints nothing itself.
#pragma once

#include <QList>
#include <QWidget>

class CalTest;
class QCheckBox;
class QTableWidget;

class print_widget : public QWidget
{
    Q_OBJECT

public:
    // tests: the session's list, read each time the table is filled; not owned.
    explicit print_widget(const QList<CalTest*>* tests, QWidget* parent = nullptr);

    // Rebuilds the results table from the tests as they stand now.
    void fillResults();

    // The status text the table shows for a test.
    static QString statusText(const CalTest& test);

signals:
    void printReport(bool newDevice, bool unitAdjusted);
    void printCert();

public slots:
    void printReport();
    void isNewClicked(bool checked);

private:
    const QList<CalTest*>* tests = nullptr;
    QTableWidget* resultsTable = nullptr;
    QCheckBox* newDevice = nullptr;
    QCheckBox* unitAdjusted = nullptr;
};

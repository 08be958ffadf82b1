// The program as an operator uses it, on the default simulated bench: pick a model from the
// menu, press Connect on the Equipment page, see the test tabs enable, run a test and print the
// report.
#include "app/MainWindow.h"
#include "core/AppSettings.h"
#include "instruments/Bench.h"
#include "equipment/EquipmentEntry.h"
#include "session/CalNavigation.h"
#include "session/CalTest.h"
#include "session/ModelSession.h"
#include "session/print_widget.h"

#include "../equipment/EquipmentOperator.h"
#include "../session/TestPage.h"
#include "QtPrinters.h"
#include "TestEnvironment.h"
#include "TestLimitsFolder.h"
#include "Wait.h"

#include <QAbstractButton>
#include <QActionGroup>
#include <QDate>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

QAction* deviceAction(MainWindow& window, DeviceName name)
{
    for (QAction* a : window.deviceActions()->actions()) {
        if (a->data().toInt() == static_cast<int>(name))
            return a;
    }
    return nullptr;
}

QString pdfText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

TEST(OperatorWorkflow, PickConnectRunAndPrintOnTheSimulatedBench)
{
    TestLimitsFolder limits;
    EquipmentOperator prompts;
    // The JDLT-7 asks for the serial number typed on its label.
    prompts.dialogHandler = [](QDialog* dialog) {
        if (auto* serial = dialog->findChild<QLineEdit*>())
            serial->setText(QStringLiteral("700123"));
        return int(QDialog::Accepted);
    };

    MainWindow window;
    window.show();
    deviceAction(window, DeviceName::JDLT7)->trigger();
    CalNavigation* page = window.currentSession();
    ASSERT_NE(page, nullptr);
    const QList<CalTest*>& tests = page->session()->tests;
    ASSERT_FALSE(tests.isEmpty());
    for (const CalTest* test : tests)
        EXPECT_FALSE(page->tabButton(test->tabId)->isEnabled());

    page->tabButton(page->equipmentTabId())->click();
    auto* connect = page->equipmentPage()->findChild<QPushButton*>(QStringLiteral("connectButton"));
    ASSERT_NE(connect, nullptr);
    connect->click();
    EXPECT_EQ(page->session()->bench.jdltDevice.serialNumber(), 700123);
    // The unit is there: a test still disabled waits for its lab equipment only.
    for (const CalTest* test : tests) {
        const QAbstractButton* tab = page->tabButton(test->tabId);
        EXPECT_TRUE(tab->isEnabled() || !tab->toolTip().contains(QStringLiteral("Missing DUT")))
            << test->name;
    }

    // With the MZ700 serving as spectrum analyzer, the frequency adjustment runs; closed before
    // the screw was turned, it fails: it never passes the unit.
    Bench& bench = page->session()->bench;
    DueDateSettings().setValue(QStringLiteral("70342"), QDate::currentDate().addYears(1));
    bench.mzDevice.setUsedAsSpectrumAnalyzer(true);
    if (!bench.mzDevice.isOpen())
        ASSERT_TRUE(bench.mzDevice.connectAsEquipment());
    emit page->equipmentPage()->equipmentUpdated();
    CalTest* first = tests.first();
    EXPECT_TRUE(page->tabButton(first->tabId)->isEnabled())
        << page->tabButton(first->tabId)->toolTip().toStdString();
    page->tabButton(first->tabId)->click();
    TestPage testPage{first->page};
    testPage.startButton()->click();
    ASSERT_TRUE(waitUntil([&] { return first->testPerformed && !first->isRunning(); }));
    EXPECT_FALSE(first->passed);
    EXPECT_EQ(testPage.status(), QStringLiteral("Failed"));
    EXPECT_TRUE(testPage.output().contains(QStringLiteral("Test not completed.")));
    EXPECT_EQ(page->tabButton(first->tabId)->objectName(), QStringLiteral("StatusFailed"));

    const QString pdf = TestEnvironment::current().root() + QStringLiteral("/jdlt7-report.pdf");
    prompts.answerText(pdf);
    page->printPage()->findChild<QPushButton*>(QStringLiteral("printReportButton"))->click();
    ASSERT_TRUE(QFileInfo::exists(pdf));
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("JDLT-7"))) << text.left(400);
    EXPECT_TRUE(text.contains(QStringLiteral("700123"))) << text.left(400);
}

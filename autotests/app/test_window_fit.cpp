// The main window at its own size, 1280 x 720, which a 1366 x 768 laptop screen holds: every page
// of every session (Information, Equipment with each role shown, each test, Print) fits, and no
// button of the shown page lies beyond the window's edge or a scroll area's.
#include "app/MainWindow.h"
#include "core/DeviceName.h"
#include "equipment/EquipmentEntry.h"
#include "session/CalNavigation.h"

#include "QtPrinters.h"
#include "ScriptedPrompts.h"
#include "TestLimitsFolder.h"

#include <QAbstractButton>
#include <QActionGroup>
#include <QApplication>
#include <QImage>
#include <QLayout>
#include <QListWidget>
#include <QRegularExpression>
#include <QStackedWidget>
#include <gtest/gtest.h>

namespace {

const QSize kWindowSize(1280, 720);

QAction* deviceAction(MainWindow& window, DeviceName name)
{
    for (QAction* a : window.deviceActions()->actions()) {
        if (a->data().toInt() == static_cast<int>(name))
            return a;
    }
    return nullptr;
}

// The buttons of the page that the operator can see, each named with where it falls short:
// outside the window or clipped by any widget it sits in (a scroll area's viewport included).
QStringList buttonsOutOfSight(const QWidget* window, const QWidget* page)
{
    QStringList outside;
    for (const QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(window))
            continue;
        for (const QWidget* holder = button->parentWidget(); holder != nullptr;
             holder = holder->parentWidget()) {
            const QRect there(button->mapTo(holder, QPoint(0, 0)), button->size());
            if (!holder->rect().contains(there)) {
                outside << QStringLiteral("\"%1\" in %2")
                               .arg(button->text(), holder->metaObject()->className());
                break;
            }
            if (holder == window)
                break;
        }
    }
    return outside;
}

// Shows the page, lets the layouts settle and checks the window and the page's buttons.
void expectFits(QMainWindow& window, QWidget* page, const QString& what)
{
    SCOPED_TRACE(what.toStdString());
    QApplication::processEvents();
    window.layout()->activate();
    QApplication::processEvents();
    EXPECT_EQ(window.size(), kWindowSize);
    const QImage grab = window.grab().toImage();
    EXPECT_EQ(grab.size(), kWindowSize);
    if (const QByteArray folder = qgetenv("VT_SCREENSHOT_DIR"); !folder.isEmpty()) {
        QString name = what;
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
        grab.save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + name +
                  QStringLiteral(".png"));
    }
    EXPECT_EQ(buttonsOutOfSight(&window, page), QStringList());
}

} // namespace

TEST(WindowFit, EveryPageOfEverySessionFitsTheWindowWithEveryButtonInside)
{
    ScriptedPrompts prompts;
    TestLimitsFolder limits;
    MainWindow window;
    window.resize(kWindowSize);
    window.show();
    for (int value = 0; value < kDeviceNameCount; ++value) {
        const auto kind = static_cast<DeviceName>(value);
        QAction* action = deviceAction(window, kind);
        if (action == nullptr)
            continue; // a kind without a menu entry shares its pages with one that has
        if (window.currentSession() != nullptr)
            prompts.answer(QMessageBox::Ok);
        window.startCal(action);
        CalNavigation* session = window.currentSession();
        ASSERT_NE(session, nullptr) << deviceModelName(kind).toStdString();
        QStackedWidget* pages = session->pages();
        for (int id = 0; id < pages->count(); ++id) {
            pages->setCurrentIndex(id);
            QWidget* page = pages->widget(id);
            const QString what =
                deviceModelName(kind) + QStringLiteral(" / ") + session->tabButton(id)->text();
            if (page != session->equipmentPage()) {
                expectFits(window, page, what);
                continue;
            }
            // Each role's panel in turn.
            for (const char* name : {"activeList", "passiveList"}) {
                auto* list = page->findChild<QListWidget*>(QLatin1String(name));
                for (int row = 0; row < list->count(); ++row) {
                    list->setCurrentRow(row);
                    expectFits(window, page,
                               what + QStringLiteral(" / ") + list->item(row)->text());
                }
            }
        }
    }
}

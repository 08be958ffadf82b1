#include "app/AppResources.h"
#include "app/MainWindow.h"
#include "app/Preferences.h"
#include "instruments/EquipmentEntry.h"
#include "session/Bench.h"

#include "vt_dsp.h"

#include <QApplication>

#include <clocale>
#include <memory>

namespace {

// "--equipment <model>" opens the Equipment page of that model over a bench of its own, without
// a session: a look at what the station can reach. Null without the option or for an unknown
// model.
std::unique_ptr<EquipmentEntry> equipmentPageFromArguments(Bench& bench, Preferences& prefs)
{
    const QStringList arguments = QCoreApplication::arguments();
    const int option = arguments.indexOf(QStringLiteral("--equipment"));
    if (option < 0 || option + 1 >= arguments.size())
        return nullptr;
    for (int kind = 0; kind < kDeviceNameCount; ++kind) {
        const auto name = static_cast<DeviceName>(kind);
        if (deviceModelName(name) == arguments.at(option + 1))
            return std::make_unique<EquipmentEntry>(&bench, name, &prefs);
    }
    return nullptr;
}

} // namespace

int main(int argc, char* argv[])
{
    vtdsp::init();
    QApplication app(argc, argv);
    // Qt takes the operator's locale; numbers in instrument commands and replies must keep a
    // decimal point whatever it is.
    std::setlocale(LC_NUMERIC, "C");
    initAppResources();

    Bench bench;
    Preferences prefs;
    if (std::unique_ptr<EquipmentEntry> page = equipmentPageFromArguments(bench, prefs)) {
        page->resize(1000, 720);
        page->show();
        return app.exec();
    }

    MainWindow window;
    window.show();
    return app.exec();
}

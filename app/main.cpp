#include "app/AppResources.h"
#include "app/MainWindow.h"
#include "core/LogCategories.h"

#include "ProwlServer.h"
#include "vt_dsp.h"

#include <QApplication>

#include <clocale>

int main(int argc, char* argv[])
{
    vtdsp::init();
    QApplication app(argc, argv);
    // Qt takes the operator's locale; numbers in instrument commands and replies must keep a
    // decimal point whatever it is.
    std::setlocale(LC_NUMERIC, "C");
    initAppResources();
    // The analysis application of the simulated bench. When another program, another station of
    // this machine for one, holds its port, this station's listens on a free port of its own:
    // each station's tests reach its own bench, and its bench answers no other station.
    const int wantedPort = vtsim::ProwlServer::defaultPort();
    const int prowlPort = vtsim::ProwlServer::startDefault();
    if (prowlPort == 0)
        qCWarning(lcApp) << "The simulated analysis application cannot listen on the loopback "
                            "interface; tests that use it will fail to connect.";
    else if (prowlPort != wantedPort)
        qCInfo(lcApp).nospace() << "Port " << wantedPort << " is held by another program; this "
                                << "station's simulated analysis application listens on port "
                                << prowlPort << " (VT_PROWL_PORT).";
    MainWindow window;
    window.show();
    return app.exec();
}

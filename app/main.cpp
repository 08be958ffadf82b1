#include "app/AppResources.h"
#include "app/MainWindow.h"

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
    // The analysis application of the simulated bench. When its port is taken (another station
    // of this machine runs it already), that one serves.
    vtsim::ProwlServer::startDefault();
    MainWindow window;
    window.show();
    return app.exec();
}

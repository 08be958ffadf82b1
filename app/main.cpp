#include "app/AppResources.h"
#include "app/MainWindow.h"

#include "vt_dsp.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    vtdsp::init();
    QApplication app(argc, argv);
    initAppResources();
    MainWindow window;
    window.show();
    return app.exec();
}

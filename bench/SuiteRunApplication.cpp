#include "SuiteRunApplication.h"

#include "ScriptedPrompts.h"

#include "app/AppResources.h"
#include "core/Paths.h"

#include "vt_os.h"

#include <QApplication>
#include <QTemporaryDir>

void ensureSuiteRunApplication(const char* programName)
{
    static int argc = 1;
    static QByteArray name(programName);
    static char* argv[] = {name.data(), nullptr};
    if (QApplication::instance() != nullptr)
        return;
    // Settings (the instruments' due dates) and results files stay out of the real home.
    static QTemporaryDir home;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("VT_PROGRAMDATA", (home.path() + QStringLiteral("/programdata")).toLocal8Bit());
    static QApplication app(argc, argv);
    initAppResources(); // the set-ups that Start cables
    Paths::setTestLimitsFolder(QStringLiteral(VT_TEST_LIMITS_SOURCE_DIR "/"));
    // Nobody answers a dialog here: every prompt takes its scripted default.
    static ScriptedPrompts prompts;
    vtos::setTimeScale(0.0);
}

// The fuzz target of one reader (VT_FUZZ_READER): each input goes through the program's own
// reader, with a private home, the offscreen platform and no network.
#include "FuzzReaders.h"

#include <QApplication>
#include <sanitizer/lsan_interface.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const FuzzReaders::Reader* theReader = nullptr;

} // namespace

// Leaks are looked for after each input (libFuzzer's own check); what the application and its
// offscreen platform keep to the end of the process is not looked at when it exits.
// The quarantine of freed memory holds what the last few inputs freed (16 MB) rather than the
// default 256 MB: a use after free shows within one input, and memory cycling through a quarter
// of a gigabyte of fresh pages halved the inputs per second of the file readers.
extern "C" const char* __asan_default_options()
{
    return "leak_check_at_exit=0:quarantine_size_mb=16";
}

// fontconfig's own caches and the offscreen platform's screen are not the readers' leaks, nor is
// what Qt Core loses by itself: its JSON parser loses the array or object that a repeated key
// drops (kept in the passive corpus as "qt-json-leak.json"; the JSON targets cut such members
// before the reader gets them). A leak of the readers' own shows their frames.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libqoffscreen.so\nleak:libQt5Core.so\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Nothing is read from or written to the real home, settings or program data. The home is
    // in memory where the machine has a memory file system: each input is a file written there,
    // and truncating a file on a disk busy with other work stalled an input for seconds (a
    // timeout that was no fault of the reader).
    char inMemory[] = "/dev/shm/vt-fuzz-XXXXXX";
    char onDisk[] = "/tmp/vt-fuzz-XXXXXX";
    const char* folder = mkdtemp(inMemory);
    if (folder == nullptr)
        folder = mkdtemp(onDisk);
    if (folder == nullptr)
        std::abort();
    const std::string home(folder);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("VT_PROGRAMDATA", (home + "/programdata").c_str(), 1);
    setenv("VT_TIME_SCALE", "0", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt's own event dispatcher: the events each input leaves are delivered without GLib's
    // main-context bookkeeping, which allocates on every pass.
    setenv("QT_NO_GLIB", "1", 1);
    // The offscreen platform never frees the screen and cursor it creates here: not the
    // readers' leak.
    __lsan_disable();
    static QApplication application(*argc, *argv);
    __lsan_enable();
    FuzzReaders::prepare();
    theReader = FuzzReaders::find(QStringLiteral(VT_FUZZ_READER));
    if (theReader == nullptr) {
        std::fprintf(stderr, "no reader named %s\n", VT_FUZZ_READER);
        std::abort();
    }
    // What a reader sets up once (sessions of every model, default images) is done before the
    // first input is timed.
    theReader->read(QByteArray());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (theReader->read(QByteArray(reinterpret_cast<const char*>(data), int(size))) ==
        FuzzReaders::Verdict::Misread) {
        std::fprintf(stderr, "%s misread its input\n", VT_FUZZ_READER);
        std::abort();
    }
    // What the reader posted (deferred deletes, events) is delivered as the program's event loop
    // would, before the input's leaks are looked for.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    return 0;
}

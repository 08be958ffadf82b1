// The fuzz target of one reader (VT_FUZZ_READER): each input goes through the program's own
// reader, with a private home, the offscreen platform and no network.
#include "FuzzReaders.h"

#include <QApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const FuzzReaders::Reader* theReader = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Nothing is read from or written to the real home, settings or program data.
    char folder[] = "/tmp/vt-fuzz-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        std::abort();
    const std::string home(folder);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("VT_PROGRAMDATA", (home + "/programdata").c_str(), 1);
    setenv("VT_TIME_SCALE", "0", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication application(*argc, *argv);
    FuzzReaders::prepare();
    theReader = FuzzReaders::find(QStringLiteral(VT_FUZZ_READER));
    if (theReader == nullptr) {
        std::fprintf(stderr, "no reader named %s\n", VT_FUZZ_READER);
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    theReader->read(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    return 0;
}

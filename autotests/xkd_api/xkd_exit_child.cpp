// A process that opens the first generator, starts a carrier, says so, and returns from main
// with the pattern still playing: its exit must be clean and quick.
#include "xkd_api.h"

#include <cstdio>

int main()
{
    int handle = -1;
    if (xkdOpenDevice(&handle) != xkdNoError)
        return 3;
    if (xkdSetSampleRate(handle, 25e6) != xkdNoError || xkdOutputCW(handle) != xkdNoError)
        return 4;
    std::printf("playing\n");
    std::fflush(stdout);
    return 0;
}

#include "SimBench.h"

namespace vtsim {

SimBench& SimBench::instance()
{
    // Leaked on purpose: threads may use the bench until the process exits.
    static SimBench* bench = new SimBench;
    return *bench;
}

} // namespace vtsim

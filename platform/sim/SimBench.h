// The simulated bench: what devices and instruments are present and what they measure. Every
// stand-in reads it; one instance per process, never destroyed, safe to use from any thread.
#pragma once

namespace vtsim {

class SimBench
{
public:
    static SimBench& instance();

private:
    SimBench() = default;
};

} // namespace vtsim

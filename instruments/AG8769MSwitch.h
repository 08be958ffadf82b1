// The bench's record of the Agilent 8769M microwave switch of two chamber lines. Opening the
// instrument, selecting paths and loading the path-loss tables come with its driver.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

class AG8769MSwitch
{
public:
    // The switch's own VISA default resource manager; -1 when not open.
    int32_t resourceManager = -1;
    // The instrument session; -1 when not open.
    int32_t session = -1;
    // Set when the instrument opens, cleared by any path-loss loading problem.
    bool ready = false;
    // Table k holds the loss values of DUT path k + 1.
    std::array<std::vector<float>, 6> pathLossTables;
    // The last path-loss loading problem.
    QString errorText;
};

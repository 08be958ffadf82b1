// The bench's record of the Agilent 8769M microwave switch of two chamber lines: its own VISA
// resource manager and instrument session, and the path-loss table of every DUT path, loaded
// when the switch is opened; the chamber-line tests select DUT paths through it.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

class AG8769MSwitch
{
public:
    AG8769MSwitch() = default;
    // Closes the instrument session when both handles are open; the resource manager stays.
    ~AG8769MSwitch();
    AG8769MSwitch(const AG8769MSwitch&) = delete;
    AG8769MSwitch& operator=(const AG8769MSwitch&) = delete;

    // Opens "GPIB0::<address>::INSTR" (reusing an open session without reloading anything),
    // clears the instrument and loads the path-loss tables. True when the instrument is open,
    // whatever the tables gave; their problems clear ready and leave errorText. A file past
    // one of the bounds below leaves every table as it was.
    bool open(unsigned int address);
    // Both handles are open.
    bool isOpen() const;
    // Opens every channel, then closes the one of DUT path 0-4 (path 5: none). False for any
    // other path, when the switch is not open, or when a command does not reach it.
    bool selectPath(int path);

    // The switch's own VISA default resource manager; -1 when not open.
    int32_t resourceManager = -1;
    // The instrument session; -1 when not open.
    int32_t session = -1;
    // Set when the instrument opens, cleared by any path-loss loading problem.
    bool ready = false;
    // The DUT paths, each with a path-loss file.
    static constexpr std::size_t kDutPaths = 6;
    // Table k holds the loss values of DUT path k + 1.
    std::array<std::vector<float>, kDutPaths> pathLossTables;
    // The last path-loss loading problem.
    QString errorText;

    // Lines in a complete path-loss file.
    static constexpr std::size_t kPathLossPoints = 5000;
    // A table is 5000 lines of "<Hz>, <loss>", some 25 bytes each at 44 GHz (125 kB); the
    // bounds leave room for tables exported with more digits and columns than the two read.
    static constexpr qint64 kPathLossFileBytes = qint64(1024) * 1024;
    static constexpr qint64 kPathLossLineCharacters = 1024;

private:
    void loadPathLossTables();
};

// Every test set-up description, read from the program's set-up file (one JSON object, a
// description per picture name). A name holding "%d" with a list of "values" stands for one
// description per value, "%d" replaced in every text. The bench wires its set-ups from these;
// the program draws them.
#pragma once

#include "SetupDescription.h"

#include <string>
#include <vector>

namespace vtsim {

class SetupCatalogue
{
public:
    // The descriptions built into the bench (the same file the program carries). Read once;
    // readError() says why they did not read.
    static const SetupCatalogue& builtIn();

    // Reads a set-up file; false with where and why in error, out untouched.
    static bool read(const std::string& text, SetupCatalogue& out, std::string* error);

    // The description of a picture (":/terminated.png") or set-up name ("terminated").
    const SetupDescription* find(const std::string& pictureOrName) const;
    const std::vector<SetupDescription>& descriptions() const { return m_descriptions; }
    const std::string& readError() const { return m_error; }

    // Adds every step of every description as a set-up of the bench, but for the names the
    // bench already has (a bench file may cable one of them its own way).
    void addTo(BenchConfig& config) const;
    // One line for every connector that stands on no port of that bench; a DUT box's connectors
    // may stand on the DUT position "dut", which a test cables at its family's port.
    std::vector<std::string> unknownPorts(const BenchConfig& config) const;

    // ":/ylm-p1-mz860.png" -> "ylm-p1-mz860"; a name without ":/" and ".png" stays as it is.
    static std::string setupName(const std::string& picture);

private:
    std::vector<SetupDescription> m_descriptions;
    std::string m_error;
};

// The text of the set-up file, compiled into the bench.
const char* builtInSetupText();

} // namespace vtsim

// The test set-up pictures of the program: one description per picture name, read from the
// set-up file among the program's resources (":/setups.json"), drawn by SetupDiagram. When a
// set-up applies, the simulated bench is cabled as its picture shows, so what the operator is
// shown is what the instruments measure through.
#pragma once

#include "SetupCatalogue.h"

#include <QString>

class SetupPictures
{
public:
    // The descriptions of the resource file, read once; empty when it does not read (error()).
    static const vtsim::SetupCatalogue& catalogue();
    static QString error();

    // The description of a picture path (":/terminated.png"), or nullptr.
    static const vtsim::SetupDescription* find(const QString& path);

    // The description as the page of a test on one DUT input draws it: "%d" in its texts (a
    // receiver with several inputs names the one the test measures) becomes the input's number.
    static vtsim::SetupDescription forInput(const vtsim::SetupDescription& description, int input);

    // Cables the bench for one step of the set-up a picture shows; false, leaving the bench as
    // it was, when the picture has no description or the bench knows no such set-up.
    // instrumentFor: role key -> the resource of the instrument the station has in that role.
    static bool cable(const QString& path, int step = 1,
                      const std::map<std::string, std::string>& instrumentFor = {});
};

/*
 * Reads the set-up descriptions from the ":/setups.json" resource on the first call to any
 * accessor and keeps them for the process, sharing the bench's built-in catalogue when the two
 * texts match. find looks a picture path up in that catalogue, forInput makes a copy numbered for
 * one DUT input, and cable passes one step's set-up name to the simulated bench.
 */
#include "session/SetupPictures.h"

#include "SimBench.h"

#include <QFile>

namespace {

struct Loaded
{
    vtsim::SetupCatalogue own;
    // The resource's catalogue: the bench's own when the resource holds the same text, as the
    // build makes both from one file (read once per process, not twice).
    const vtsim::SetupCatalogue* catalogue = &own;
    QString error;
};

const Loaded& loaded()
{
    // A function-local static is built once and its initialization is thread-safe, so concurrent
    // first callers do not read the file twice.
    static const Loaded once = [] {
        Loaded l;
        QFile file(QStringLiteral(":/setups.json"));
        if (!file.open(QIODevice::ReadOnly)) {
            l.error = QStringLiteral("The set-up pictures are missing from the program.");
            return l;
        }
        const QByteArray text = file.readAll();
        // Both conditions are needed: when the built-in text did not read, this text is parsed
        // again below so that its error reaches error().
        if (text == QByteArray(vtsim::builtInSetupText()) &&
            vtsim::SetupCatalogue::builtIn().readError().empty()) {
            l.catalogue = &vtsim::SetupCatalogue::builtIn();
            return l;
        }
        std::string why;
        if (!vtsim::SetupCatalogue::read(text.toStdString(), l.own, &why))
            l.error = QString::fromStdString(why);
        return l;
    }();
    return once;
}

} // namespace

const vtsim::SetupCatalogue& SetupPictures::catalogue()
{
    return *loaded().catalogue;
}

QString SetupPictures::error()
{
    return loaded().error;
}

const vtsim::SetupDescription* SetupPictures::find(const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    return catalogue().find(path.toStdString());
}

vtsim::SetupDescription SetupPictures::forInput(const vtsim::SetupDescription& description,
                                                int input)
{
    const std::string number = std::to_string(input);
    // Each search resumes just past the inserted number; with input 12, "In %d/%d" becomes "In
    // 12/12".
    auto numbered = [&number](std::string& text) {
        for (size_t at = text.find("%d"); at != std::string::npos;
             at = text.find("%d", at + number.size()))
            text.replace(at, 2, number);
    };
    vtsim::SetupDescription shown = description;
    numbered(shown.caption);
    for (std::string& step : shown.steps)
        numbered(step);
    for (vtsim::SetupBox& box : shown.boxes) {
        numbered(box.label);
        for (vtsim::SetupConnector& connector : box.connectors)
            numbered(connector.name);
    }
    for (vtsim::SetupPart& part : shown.parts)
        numbered(part.label);
    for (vtsim::SetupLink& link : shown.links) {
        numbered(link.from);
        numbered(link.to);
        numbered(link.label);
    }
    return shown;
}

bool SetupPictures::cable(const QString& path, int step,
                          const std::map<std::string, std::string>& instrumentFor)
{
    const vtsim::SetupDescription* d = find(path);
    // step is 1-based; 0 or a value past stepCount() returns false before the bench is touched.
    if (d == nullptr || step < 1 || step > d->stepCount())
        return false;
    // The simulated bench stands in for the operator's hands.
    return vtsim::SimBench::instance().useSetup(d->setupName(step), instrumentFor);
}

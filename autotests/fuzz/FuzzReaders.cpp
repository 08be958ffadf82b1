#include "FuzzReaders.h"

#include "FuzzCsvReaders.h"
#include "FuzzDeviceReaders.h"
#include "FuzzReplyReaders.h"

#include "core/DeviceName.h"
#include "core/Paths.h"
#include "core/Preferences.h"
#include "core/PromptService.h"
#include "core/StandardType.h"
#include "equipment/PassiveDeviceFile.h"
#include "session/CalTest.h"
#include "session/FacilityEntry.h"
#include "session/ModelSession.h"
#include "session/SessionCatalogue.h"
#include "session/SessionFile.h"
#include "session/TestLimitsFile.h"

#include "BenchFile.h"
#include "SetupCatalogue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace FuzzReaders {

namespace {

// Answers every question Yes, so that a file of another unit or computer is read on; every
// other prompt takes its default.
class AnsweringPrompts : public PromptService
{
public:
    QMessageBox::StandardButton message(QWidget*, QMessageBox::Icon, const QString&, const QString&,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) override
    {
        if (buttons.testFlag(QMessageBox::Yes))
            return QMessageBox::Yes;
        return defaultButton != QMessageBox::NoButton ? defaultButton : QMessageBox::Ok;
    }
    void about(QWidget*, const QString&, const QString&) override {}
    QString getText(QWidget*, const QString&, const QString&, const QString&, bool* ok,
                    QLineEdit::EchoMode) override
    {
        if (ok != nullptr)
            *ok = false;
        return {};
    }
    QString getItem(QWidget*, const QString&, const QString&, const QStringList&, int, bool,
                    bool* ok) override
    {
        if (ok != nullptr)
            *ok = false;
        return {};
    }
    QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&) override
    {
        return {};
    }
    QString getOpenFileName(QWidget*, const QString&, const QString&, const QString&) override
    {
        return {};
    }
    QString getExistingDirectory(QWidget*, const QString&, const QString&) override { return {}; }
    int exec(QDialog*) override { return 0; }
};

struct Scratch
{
    AnsweringPrompts prompts;
    Preferences prefs;
    // Sessions of every model, built once; the file picks its model as the operator would.
    std::map<DeviceName, std::unique_ptr<ModelSession>> sessions;
    FacilityEntry facility;
    // A limits name -> the first model whose tests read it.
    QHash<QString, DeviceName> limitsModel;
};

Scratch& scratch()
{
    static Scratch* s = new Scratch; // lives to process exit: readers may run until then
    return *s;
}

QString writeScratch(const QString& name, const QByteArray& bytes)
{
    const QString path = scratchFolder() + QLatin1Char('/') + name;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
    return path;
}

// The session of a model as it was built, saved: what the session reader returns to.
QString pristineSessionPath(DeviceName kind)
{
    return scratchFolder() + QStringLiteral("/pristine-") + deviceModelName(kind) +
           QStringLiteral(".json");
}

// libFuzzer looks for leaks after every input that leaves more allocated than it found, and the
// look walks the whole heap: a reader must leave the sessions as it found them. So every limited
// test holds as many limits as a loaded file gives it, and each session is saved as built.
ModelSession* sessionOf(DeviceName kind)
{
    auto& sessions = scratch().sessions;
    auto found = sessions.find(kind);
    if (found == sessions.end()) {
        std::unique_ptr<ModelSession> session = ModelSession::build(kind, &scratch().prefs);
        if (session != nullptr) {
            // Every test has a result, so that going back to this session gives every test page
            // its status again: a page's first status styles it for good.
            for (CalTest* test : qAsConst(session->tests)) {
                if (test->nLimits > 0)
                    test->limits.fill(0.0, test->nLimits);
                test->testPerformed = true;
            }
            session->saveSessionFile(&scratch().facility, pristineSessionPath(kind));
            // Loaded once, so that what a first load sets up for good (the pages' style
            // sheets) is there before the first input.
            session->loadSessionFile(&scratch().facility, pristineSessionPath(kind));
        }
        found = sessions.emplace(kind, std::move(session)).first;
    }
    return found->second.get();
}

// --- JSON documents as Qt reads them -------------------------------------------------------
// Qt's JSON parser loses the value that a repeated key drops when that value is a filled array or
// object and the object around it ends: a few blocks per repetition, in any program that reads
// such a file. After each input that leaves blocks allocated libFuzzer walks the whole heap for
// leaks, and the repetitions its mutations make held the JSON targets to a few hundred inputs a
// second. So such a member is cut from the document before the reader gets it: Qt keeps the last
// value of a key, so the reader reads the same, and a document that breaks further on breaks
// there still.

// Reads the bytes for nlohmann's parser and keeps how far it has read.
class CountingReader
{
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    CountingReader(const char* start, const char* at, size_t* read)
        : start(start), at(at), read(read)
    {
    }
    reference operator*() const { return *at; }
    CountingReader& operator++()
    {
        ++at;
        *read = std::max(*read, size_t(at - start));
        return *this;
    }
    bool operator==(const CountingReader& other) const { return at == other.at; }
    bool operator!=(const CountingReader& other) const { return at != other.at; }

private:
    const char* start;
    const char* at;
    size_t* read;
};

// The members that a later member of the same key drops while their value is an array or an
// object, as [first, end) byte ranges with the comma after them (with the depth Qt parses).
class DroppedMembers : public nlohmann::json_sax<nlohmann::json>
{
public:
    DroppedMembers(const QByteArray& bytes, const size_t& read) : bytes(bytes), read(read) {}

    std::vector<std::pair<size_t, size_t>> ranges;

    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t&) override { return value(); }
    bool string(string_t&) override { return value(); }
    bool binary(binary_t&) override { return value(); }
    bool start_object(std::size_t) override { return open(true); }
    bool key(string_t& key) override
    {
        Frame& frame = frames.back();
        // The key starts at the first quote after what came before (a number may have been read
        // one character past its end, but never into the key).
        size_t first = frame.lastEnd;
        while (first < size_t(bytes.size()) && bytes.at(int(first)) != '"')
            ++first;
        frame.key = key;
        frame.keyFirst = first;
        const auto earlier = frame.containers.find(key);
        if (earlier != frame.containers.end()) {
            ranges.push_back(earlier->second);
            frame.containers.erase(earlier);
        }
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override
    {
        return false;
    }

private:
    struct Frame
    {
        bool object = false;
        size_t lastEnd = 0; // where the last member or the object's brace ended
        std::string key;
        size_t keyFirst = 0;
        std::map<std::string, std::pair<size_t, size_t>> containers; // member ranges by key
    };
    static constexpr size_t deepest = 1024; // Qt refuses deeper documents

    bool value()
    {
        if (!frames.empty())
            frames.back().lastEnd = read;
        return true;
    }
    bool open(bool object)
    {
        frames.push_back(Frame{object, read, {}, 0, {}});
        return frames.size() <= deepest;
    }
    bool close()
    {
        frames.pop_back();
        if (frames.empty())
            return true;
        Frame& parent = frames.back();
        parent.lastEnd = read;
        if (!parent.object)
            return true;
        // The member's range ends after the comma that follows it, when one does.
        size_t end = read;
        while (end < size_t(bytes.size()) &&
               std::isspace(static_cast<unsigned char>(bytes.at(int(end)))))
            ++end;
        if (end < size_t(bytes.size()) && bytes.at(int(end)) == ',')
            parent.containers[parent.key] = {parent.keyFirst, end + 1};
        return true;
    }

    const QByteArray& bytes;
    const size_t& read;
    std::vector<Frame> frames;
};

QByteArray asQtReadsIt(const QByteArray& bytes)
{
    size_t read = 0;
    DroppedMembers dropped(bytes, read);
    const char* start = bytes.constData();
    nlohmann::json::sax_parse(CountingReader(start, start, &read),
                              CountingReader(start, start + bytes.size(), &read), &dropped);
    if (dropped.ranges.empty())
        return bytes;
    // Outermost first: a dropped member inside another goes with it.
    std::sort(dropped.ranges.begin(), dropped.ranges.end());
    QByteArray kept;
    size_t from = 0;
    for (const auto& [first, end] : dropped.ranges) {
        if (first < from)
            continue;
        kept.append(bytes.constData() + from, int(first - from));
        from = end;
    }
    kept.append(bytes.constData() + from, int(size_t(bytes.size()) - from));
    return kept;
}

Verdict verdict(bool accepted)
{
    return accepted ? Verdict::Accepted : Verdict::Refused;
}

// --- Session file: loaded into a session page of the model the file names --------------------

Verdict readSessionFile(const QByteArray& input)
{
    const QByteArray bytes = asQtReadsIt(input);
    const QString model =
        QJsonDocument::fromJson(bytes).object().value(QLatin1String("dut")).toString();
    DeviceName kind = DeviceName::NV290;
    for (int i = 0; i < kDeviceNameCount; ++i) {
        if (deviceModelName(DeviceName(i)) == model && SessionCatalogue::find(DeviceName(i)))
            kind = DeviceName(i);
    }
    ModelSession* session = sessionOf(kind);
    const QString path = writeScratch(QStringLiteral("session.json"), bytes);
    const bool loaded = session->loadSessionFile(&scratch().facility, path);
    // Back to the session as built, so that the next input finds what this one found.
    if (loaded)
        session->loadSessionFile(&scratch().facility, pristineSessionPath(kind));
    return verdict(loaded);
}

// --- Test-limit file: loaded into the tests of the model whose limits it names first ----------

Verdict readLimitsFile(const QByteArray& input)
{
    const QByteArray bytes = asQtReadsIt(input);
    const QString first = QJsonDocument::fromJson(bytes)
                              .array()
                              .at(0)
                              .toObject()
                              .value(QLatin1String("name"))
                              .toString();
    QHash<QString, DeviceName>& limitsModel = scratch().limitsModel;
    if (limitsModel.isEmpty()) {
        for (int i = kDeviceNameCount - 1; i >= 0; --i) {
            const ModelSession* session = sessionOf(DeviceName(i));
            for (const CalTest* test : session != nullptr ? session->tests : QList<CalTest*>()) {
                if (test->nLimits > 0)
                    limitsModel.insert(test->limitsName, DeviceName(i));
            }
        }
    }
    const DeviceName kind = limitsModel.value(first, DeviceName::NV290);
    writeScratch(QFileInfo(TestLimitsFile::path(kind)).fileName(), bytes);
    return verdict(TestLimitsFile::load(sessionOf(kind)->tests, kind));
}

// --- Passive-equipment list: every list the Equipment page reads, item by item ----------------

Verdict readPassiveList(const QByteArray& bytes)
{
    const PassiveDeviceFile::ReadResult read =
        PassiveDeviceFile::read(writeScratch(PassiveDeviceFile::fileName(), asQtReadsIt(bytes)));
    if (read.status != PassiveDeviceFile::ReadStatus::Read)
        return Verdict::Refused;
    for (int i = kFirstPassiveStandard; i < kStandardTypeCount; ++i) {
        const QJsonArray items = read.lists.value(standardTypeListKey(StandardType(i))).toArray();
        for (const QJsonValue& item : items)
            PassiveDeviceFile::itemFromJson(item.toObject());
    }
    return Verdict::Accepted;
}

// --- Bench file: the simulated bench a station is started with (VT_SIM_BENCH) -----------------

Verdict readBenchFile(const QByteArray& bytes)
{
    vtsim::BenchConfig config;
    nlohmann::json document;
    std::string error;
    return verdict(vtsim::BenchFile::read(bytes.toStdString(), config, document, &error));
}

// --- Set-up descriptions: the set-up file the program and the bench draw and cable from -------

Verdict readSetups(const QByteArray& bytes)
{
    vtsim::SetupCatalogue catalogue;
    std::string error;
    return verdict(vtsim::SetupCatalogue::read(bytes.toStdString(), catalogue, &error));
}

} // namespace

const std::vector<Reader>& all()
{
    static const std::vector<Reader> readers = [] {
        std::vector<Reader> list = {
            {"session", readSessionFile}, {"limits", readLimitsFile}, {"passive", readPassiveList},
            {"bench", readBenchFile},     {"setups", readSetups},
        };
        for (const Reader& reader : deviceReaders())
            list.push_back(reader);
        for (const Reader& reader : replyReaders())
            list.push_back(reader);
        for (const Reader& reader : csvReaders())
            list.push_back(reader);
        return list;
    }();
    return readers;
}

const Reader* find(const QString& name)
{
    for (const Reader& reader : all()) {
        if (name == QLatin1String(reader.name))
            return &reader;
    }
    return nullptr;
}

void prepare()
{
    PromptService::setInstance(&scratch().prompts);
    Paths::setTestLimitsFolder(scratchFolder());
}

QString scratchFolder()
{
    // Under the private home of the process, which a test case may have emptied.
    const QString folder = QDir::homePath() + QStringLiteral("/fuzz-scratch");
    QDir().mkpath(folder);
    return folder;
}

} // namespace FuzzReaders

/*
 * Saves a session's Information page and every test's results as one indented JSON document, and
 * loads such a document back into the same session. Both are refused while any test runs. Loading
 * reads at most maxFileBytes, parses, requires the same "dut" model, and then walks the tree with
 * TypeCheck against the key tables so every value read later has the expected type. Only after
 * that does it ask about a different unit or computer, restore the facility, and restore the tests
 * by position when the counts agree. workState reduces the saved form to the facility and the
 * tests.
 */
#include "session/SessionFile.h"

#include "core/LogCategories.h"
#include "core/Paths.h"
#include "core/PromptService.h"
#include "core/ReadBounds.h"
#include "report/ReportRequests.h"
#include "session/CalTest.h"
#include "session/FacilityEntry.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSysInfo>
#include <QtDebug>

#include <cmath>
#include <cstdint>
#include <utility>

namespace {

// Logged at the start of save failures; kCannotRead plays the same part for load failures.
const char kCannotWrite[] = "Couldn't open stored session file.";
const char kCannotRead[] = "Couldn't open session file.";

// What a value of the file must be for the loader to read it.
enum class Shape
{
    Text,
    Number, // null stands for a value that was not finite when written
    Serial, // a whole number that fits 32 bits, signed or not
    Bool,
    NumberArray,
    NumberRows,
    Point,
    PointArray,
    PointRows,
    // An object whose "lo" and "hi", when present, are numbers.
    Range,
    // An object whose members are all texts, apart from the due date.
    Facility,
    Test,
    TestArray,
};

// Pairs a JSON key with the shape its value must have. A key absent from an object passes, and
// keys that are not listed are never looked at.
struct KeyRule
{
    const char* key;
    Shape shape;
};

// "version" is not listed, so its value is never checked; nor is any other unlisted root key.
const KeyRule kRootKeys[] = {
    {"dut", Shape::Text},          {"computerName", Shape::Text}, {"serial", Shape::Serial},
    {"facility", Shape::Facility}, {"tests", Shape::TestArray},   {"dutModel", Shape::Text},
    {"dutSerial", Shape::Text},    {"dutFirmware", Shape::Text},
};

// The texts that name the unit the results were measured on, as the documents print them.
struct UnitKey
{
    // A pointer to the DutTexts member, so that save and load copy all three texts with one loop
    // over kUnitKeys.
    QString DutTexts::*member;
    const char* key;
};

const UnitKey kUnitKeys[] = {
    {&DutTexts::model, "dutModel"},
    {&DutTexts::serial, "dutSerial"},
    {&DutTexts::firmware, "dutFirmware"},
};

// The keys of CalTest::toJson, then those the test classes with extras add to their object.
const KeyRule kTestKeys[] = {
    {"name", Shape::Text},
    {"tabID", Shape::Number},
    {"passed", Shape::Bool},
    {"testPerformed", Shape::Bool},
    {"isFrequencyLimited", Shape::Bool},
    {"frequencyLimit", Shape::Number},
    {"isInternal", Shape::Bool},
    {"notApplicable", Shape::Bool},
    {"testPoints", Shape::PointArray},
    {"PP17Points", Shape::PointRows},
    {"PP380Points", Shape::PointRows},
    {"offsets", Shape::NumberRows},
    {"freqs", Shape::NumberArray},
    {"p1dir", Shape::NumberArray},
    {"p1src", Shape::NumberArray},
    {"p1load", Shape::NumberArray},
    {"p2dir", Shape::NumberArray},
    {"p2src", Shape::NumberArray},
    {"p2load", Shape::NumberArray},
    {"deltas", Shape::NumberArray},
    {"deltaLimits", Shape::NumberArray},
    {"usingDeltaTest", Shape::Bool},
};

// The keys of one test point; "range" descends into kRangeKeys.
const KeyRule kPointKeys[] = {
    {"frequency", Shape::Number},  {"min_val", Shape::Number}, {"max_val", Shape::Number},
    {"actual_val", Shape::Number}, {"pass", Shape::Bool},      {"uses_min", Shape::Bool},
    {"uses_max", Shape::Bool},     {"range", Shape::Range},
};

const KeyRule kRangeKeys[] = {{"lo", Shape::Number}, {"hi", Shape::Number}};

// The one facility value that is not a text: the due date as a day number.
const char kFacilityDueDateKey[] = "cal_due";
// The one text that may run over many lines and pages.
const char kFacilityNotesKey[] = "notes";

// Names the expected shape in the refusal text, as in "tests[2].passed is a text, not true or
// false".
QString expected(Shape shape)
{
    switch (shape) {
    case Shape::Text:
        return QStringLiteral("a text");
    case Shape::Number:
        return QStringLiteral("a number");
    case Shape::Serial:
        return QStringLiteral("a whole number of 32 bits");
    case Shape::Bool:
        return QStringLiteral("true or false");
    case Shape::NumberArray:
        return QStringLiteral("a list of numbers");
    case Shape::NumberRows:
        return QStringLiteral("a list of lists of numbers");
    case Shape::Point:
        return QStringLiteral("a point");
    case Shape::PointArray:
        return QStringLiteral("a list of points");
    case Shape::PointRows:
        return QStringLiteral("a list of lists of points");
    case Shape::Range:
        return QStringLiteral("a range with \"lo\" and \"hi\"");
    case Shape::Facility:
        return QStringLiteral("an object of texts");
    case Shape::Test:
        return QStringLiteral("a test");
    case Shape::TestArray:
        return QStringLiteral("a list of tests");
    }
    return QString();
}

QString found(const QJsonValue& value)
{
    // Describes the value found instead. A number is quoted with its value, and an Undefined value
    // leaves the switch and reads as "missing".
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("true or false");
    case QJsonValue::Double:
        return QStringLiteral("the number %1").arg(value.toDouble());
    case QJsonValue::String:
        return QStringLiteral("a text");
    case QJsonValue::Array:
        return QStringLiteral("a list");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("missing");
}

// Walks the file the way the loader will read it and stops at the first value of another type.
class TypeCheck
{
public:
    // Dispatches on the shape. Composite shapes recurse through each, object and facility, and
    // extend the path held in where.
    bool value(const QJsonValue& value, Shape shape, const QString& where);
    template <size_t N>
    bool object(const QJsonObject& object, const KeyRule (&rules)[N], const QString& where)
    {
        // The walk stops at the first wrong value, so why describes only that one.
        for (const KeyRule& rule : rules) {
            const QJsonValue member = object.value(QLatin1String(rule.key));
            if (!member.isUndefined() &&
                !value(member, rule.shape, where + QLatin1String(rule.key)))
                return false;
        }
        return true;
    }

    // Set by the first failure; it stays empty while everything passes.
    QString why;

private:
    bool each(const QJsonValue& value, Shape shape, Shape elementShape, const QString& where);
    bool facility(const QJsonValue& value, const QString& where);
    bool text(const QJsonValue& value, int limit, const QString& where);
    bool wrong(const QJsonValue& value, Shape shape, const QString& where)
    {
        why = QStringLiteral("%1 is %2, not %3").arg(where, found(value), expected(shape));
        return false;
    }
};

bool TypeCheck::value(const QJsonValue& v, Shape shape, const QString& where)
{
    switch (shape) {
    case Shape::Text:
        return text(v, SessionFile::maxTextLength, where);
    case Shape::Number:
        // Null passes as a number because a value that was not finite is written as null.
        return v.isDouble() || v.isNull() || wrong(v, shape, where);
    case Shape::Serial: {
        // The value must be a whole number from INT32_MIN to UINT32_MAX, so both the signed form
        // toJson writes and an unsigned serial pass. For example, 4294967295 passes, while
        // 4294967296, 1.5 and -2147483649 fail.
        const double d = v.toDouble();
        return (v.isDouble() && d == std::floor(d) && d >= double(INT32_MIN) &&
                d <= double(UINT32_MAX)) ||
               wrong(v, shape, where);
    }
    case Shape::Bool:
        return v.isBool() || wrong(v, shape, where);
    case Shape::NumberArray:
        return each(v, shape, Shape::Number, where);
    case Shape::NumberRows:
        return each(v, shape, Shape::NumberArray, where);
    case Shape::PointArray:
        return each(v, shape, Shape::Point, where);
    case Shape::PointRows:
        return each(v, shape, Shape::PointArray, where);
    case Shape::TestArray:
        return each(v, shape, Shape::Test, where);
    // The && runs the member check only on an object, so a value that is not an object reports its
    // own type and never an inner key.
    case Shape::Point:
        return (v.isObject() || wrong(v, shape, where)) &&
               object(v.toObject(), kPointKeys, where + QLatin1Char('.'));
    case Shape::Range:
        return (v.isObject() || wrong(v, shape, where)) &&
               object(v.toObject(), kRangeKeys, where + QLatin1Char('.'));
    case Shape::Test:
        return (v.isObject() || wrong(v, shape, where)) &&
               object(v.toObject(), kTestKeys, where + QLatin1Char('.'));
    case Shape::Facility:
        return facility(v, where);
    }
    return wrong(v, shape, where);
}

bool TypeCheck::each(const QJsonValue& v, Shape shape, Shape elementShape, const QString& where)
{
    if (!v.isArray())
        return wrong(v, shape, where);
    const QJsonArray array = v.toArray();
    for (int i = 0; i < array.size(); ++i) {
        // Each element's path is the array's path plus its index. A bad value deep in a file is
        // reported as, for example, "tests[3].testPoints[0].range.lo"; an empty array passes.
        if (!value(array.at(i), elementShape, QStringLiteral("%1[%2]").arg(where).arg(i)))
            return false;
    }
    return true;
}

bool TypeCheck::facility(const QJsonValue& v, const QString& where)
{
    if (!v.isObject())
        return wrong(v, Shape::Facility, where);
    const QJsonObject object = v.toObject();
    // Unlike the other objects, every member of the facility is checked, known or not. The due
    // date may be a number or a text, notes get the longer limit, and every other member must be a
    // text within maxTextLength.
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString member = where + QLatin1Char('.') + it.key();
        if (it.key() == QLatin1String(kFacilityDueDateKey)) {
            if (!it.value().isDouble() && !it.value().isString()) {
                why = QStringLiteral("%1 is %2, not a day number").arg(member, found(it.value()));
                return false;
            }
        } else if (!text(it.value(),
                         it.key() == QLatin1String(kFacilityNotesKey)
                             ? SessionFile::maxNotesLength
                             : SessionFile::maxTextLength,
                         member)) {
            return false;
        }
    }
    return true;
}

bool TypeCheck::text(const QJsonValue& v, int limit, const QString& where)
{
    if (!v.isString())
        return wrong(v, Shape::Text, where);
    // A text longer than anyone writes would hold the window while its box lays it out.
    const int length = v.toString().size();
    // The length is counted in UTF-16 code units, as QString::size counts them; a length of
    // exactly limit passes.
    if (length > limit) {
        why = ReadBounds::textTooLong(where, length, limit);
        return false;
    }
    return true;
}

std::function<QDateTime()>& replacedClock()
{
    // One clock shared by every SessionFile call. It is empty until setClock replaces it, and
    // setting an empty function brings back the local clock.
    static std::function<QDateTime()> replaced;
    return replaced;
}

QWidget* activeWindow()
{
    return QApplication::activeWindow();
}

// Tells the operator why a file was not loaded: an "Error" box for a file that is not a
// session of this model, a "Warning" box for one that does not fit the page.
void refuse(const QString& path, QMessageBox::Icon icon, const QString& reason)
{
    // The reason is logged as well as shown. Critical gives the box the title "Error"; any other
    // icon gives "Warning".
    qCWarning(lcSession).noquote() << "Session file" << path << "not loaded:" << reason;
    prompts().message(activeWindow(), icon,
                      icon == QMessageBox::Critical ? QStringLiteral("Error")
                                                    : QStringLiteral("Warning"),
                      QStringLiteral("The session file %1 cannot be loaded: %2.\n\nNothing was "
                                     "loaded.")
                          .arg(QDir::toNativeSeparators(path), reason),
                      QMessageBox::Ok, QMessageBox::Ok);
}

// The file's serial as the unsigned number it was written from (written as signed 32 bits).
quint32 fileSerial(const QJsonObject& root)
{
    const QJsonValue serial = root.value(QStringLiteral("serial"));
    // A missing or non-numeric serial reads as 0. Going through qint64 maps the stored signed
    // value back, so -1294967296 becomes 3000000000 and -1 becomes 4294967295.
    return static_cast<quint32>(static_cast<qint64>(serial.toDouble(0.0)));
}

} // namespace

QString SessionFile::sessionsFolder()
{
    const QString folder = Paths::sessionsFolder();
    // Makes the folder on demand; the path is returned whatever mkpath reports.
    QDir().mkpath(folder);
    return folder;
}

QString SessionFile::defaultFileName(quint32 serial, const QDateTime& when)
{
    // Serial 42 gives "42_<yyyy-MM-dd>_<hh.mm.ss>.json" for the given time. The name carries no
    // folder.
    return QString::number(serial) + QLatin1Char('_') +
           when.toString(QStringLiteral("yyyy-MM-dd_hh'.'mm'.'ss")) + QStringLiteral(".json");
}

QString SessionFile::unusedFileName(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    // Returns only a name within folder. If "a.json" is taken, it tries "a_2.json", then
    // "a_3.json" and so on. completeBaseName keeps everything but the last suffix, so "a.b.json"
    // yields "a.b_2.json".
    if (!QFileInfo::exists(dir.filePath(name)))
        return name;
    const QString stem = QFileInfo(name).completeBaseName();
    const QString suffix = QFileInfo(name).suffix();
    QString candidate;
    for (int n = 2;; ++n) {
        candidate = stem + QLatin1Char('_') + QString::number(n) + QLatin1Char('.') + suffix;
        if (!QFileInfo::exists(dir.filePath(candidate)))
            return candidate;
    }
}

QString SessionFile::localHostName()
{
    return QSysInfo::machineHostName();
}

QDateTime SessionFile::now()
{
    // Calls the replacement when one is set, otherwise the local clock.
    return replacedClock() ? replacedClock()() : QDateTime::currentDateTime();
}

void SessionFile::setClock(std::function<QDateTime()> replacement)
{
    replacedClock() = std::move(replacement);
}

bool SessionFile::anyRunning(const QList<CalTest*>& tests)
{
    for (const CalTest* test : tests) {
        // Null entries are skipped rather than counted as running.
        if (test != nullptr && test->isRunning())
            return true;
    }
    return false;
}

QJsonObject SessionFile::toJson(const Target& target)
{
    QJsonObject root;
    // The version is written as the text "2"; load never reads it.
    root.insert(QStringLiteral("version"), QStringLiteral("2"));
    root.insert(QStringLiteral("computerName"), localHostName());
    root.insert(QStringLiteral("dut"), target.modelText);
    // Cast to signed 32 bits, so 3000000000 is stored as -1294967296; fileSerial undoes this on
    // load.
    root.insert(QStringLiteral("serial"), static_cast<qint32>(target.serial));
    // The three unit texts are written together, and only when a measured unit with a model is
    // known. Otherwise the keys are absent, and load then sets those texts to empty.
    if (target.measuredUnit != nullptr && !target.measuredUnit->model.isEmpty()) {
        for (const UnitKey& unit : kUnitKeys)
            root.insert(QLatin1String(unit.key), (*target.measuredUnit).*(unit.member));
    }

    QJsonObject facility;
    target.facility.writeFacilityJson(facility);
    root.insert(QStringLiteral("facility"), facility);

    QJsonArray tests;
    for (const CalTest* test : target.tests) {
        QJsonObject object;
        // Each test fills one object in four steps, and load calls the four matching readers in
        // the same order on the same object. The keys they add share that object, so one writer's
        // key would overwrite another's.
        test->toJson(object);
        test->saveGrid(object);
        test->saveErrorTerms(object);
        test->saveDeltaTest(object);
        tests.append(object);
    }
    root.insert(QStringLiteral("tests"), tests);
    return root;
}

bool SessionFile::save(const Target& target, const QString& path)
{
    if (path.isEmpty()) {
        qCWarning(lcSession) << kCannotWrite;
        return false;
    }
    if (anyRunning(target.tests)) {
        // A running test's points are being written by its worker.
        qCWarning(lcSession) << "Session not saved while a test runs:" << path;
        prompts().warning(activeWindow(), QStringLiteral("Warning"),
                          QStringLiteral("A test is running. Save the session when it has "
                                         "ended."));
        return false;
    }

    // The whole document is built in memory and then written through QSaveFile, so the existing
    // file changes only if commit succeeds.
    const QByteArray bytes = QJsonDocument(toJson(target)).toJson(QJsonDocument::Indented);
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;

    // The error text is taken before cancelWriting, which discards the temporary file.
    const QString reason = file.errorString();
    file.cancelWriting();
    qCWarning(lcSession) << kCannotWrite << path << reason;
    prompts().warning(activeWindow(), QStringLiteral("Warning"),
                      QStringLiteral("The session could not be saved to %1: %2")
                          .arg(QDir::toNativeSeparators(path), reason));
    return false;
}

bool SessionFile::load(const Target& target, const QString& path, bool* testsRestored)
{
    // Cleared first, so every early return, refusals included, reports that no tests were
    // restored.
    if (testsRestored != nullptr)
        *testsRestored = false;
    if (path.isEmpty()) {
        qCWarning(lcSession) << kCannotRead;
        return false;
    }
    if (anyRunning(target.tests)) {
        refuse(path, QMessageBox::Warning,
               QStringLiteral("a test is running; load the session when it has ended"));
        return false;
    }

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcSession) << kCannotRead << path << file.errorString();
        refuse(path, QMessageBox::Critical, file.errorString());
        return false;
    }
    QByteArray bytes;
    // Reads no more than maxFileBytes; a larger file is refused before any parsing.
    const bool withinBound = ReadBounds::readAll(file, maxFileBytes, &bytes);
    file.close();
    if (!withinBound) {
        refuse(path, QMessageBox::Critical,
               ReadBounds::fileTooLarge(QStringLiteral("the file"), maxFileBytes));
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    // The raw bytes are dropped once parsed, so only the document is held during the checks.
    bytes.clear();
    if (parseError.error != QJsonParseError::NoError) {
        refuse(path, QMessageBox::Critical,
               QStringLiteral("it is not a JSON file (%1 at character %2)")
                   .arg(parseError.errorString())
                   .arg(parseError.offset));
        return false;
    }
    if (!document.isObject()) {
        refuse(path, QMessageBox::Critical, QStringLiteral("it holds no session"));
        return false;
    }
    const QJsonObject root = document.object();

    const QJsonValue dut = root.value(QStringLiteral("dut"));
    if (!dut.isString()) {
        refuse(path, QMessageBox::Critical,
               QStringLiteral("it names no device (\"dut\" is %1)").arg(found(dut)));
        return false;
    }
    // The model the file names is shown when it is not this session's.
    if (dut.toString().size() > maxTextLength) {
        refuse(path, QMessageBox::Critical,
               ReadBounds::textTooLong(QStringLiteral("dut"), dut.toString().size(),
                                       maxTextLength));
        return false;
    }
    // A different model is refused in its own box, without logging and before the type walk.
    if (dut.toString() != target.modelText) {
        prompts().message(activeWindow(), QMessageBox::Critical, QStringLiteral("Error"),
                          QStringLiteral("This ") + dut.toString() +
                              QStringLiteral(" session cannot be loaded in a ") + target.modelText +
                              QStringLiteral(" context."),
                          QMessageBox::Ok, QMessageBox::Ok);
        return false;
    }

    QString why;
    // Every value the loader reads is type-checked here, before any state of the session changes.
    if (!checkTypes(root, &why)) {
        refuse(path, QMessageBox::Critical, why);
        return false;
    }

    QString difference;
    // With nothing connected there is no other device: the results name their own unit.
    if (target.unitConnected && fileSerial(root) != target.serial)
        difference = QStringLiteral("The connected device is not the device from this session.");
    // When both the unit and the computer differ, the computer text replaces the unit text, so
    // only one question is asked. A missing computerName reads as empty and so counts as
    // different.
    if (root.value(QStringLiteral("computerName")).toString() != localHostName())
        difference =
            QStringLiteral("You are resuming a session that was begun on a different computer.");
    if (!difference.isEmpty()) {
        const QMessageBox::StandardButton answer =
            prompts().message(activeWindow(), QMessageBox::Warning, QStringLiteral("Warning"),
                              difference + QStringLiteral("\n\nLoad session?"),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        // No, or closing the box, leaves the session as it was.
        if (answer != QMessageBox::Yes)
            return false;
    }

    // The facility is restored before the test count is compared, so a file with another test list
    // still fills the Information page.
    target.facility.readFacilityJson(root.value(QStringLiteral("facility")).toObject());
    // Tests are matched by position: another test list (a model with an option, an older
    // program) cannot be restored, but the Information page can.
    const QJsonArray tests = root.value(QStringLiteral("tests")).toArray();
    // On a count mismatch the load still returns true with testsRestored false, and no test and no
    // unit text is touched.
    if (tests.size() != target.tests.size()) {
        const QString why = QStringLiteral("the file holds %1 tests and this %2 session has %3")
                                .arg(tests.size())
                                .arg(target.modelText)
                                .arg(target.tests.size());
        qCWarning(lcSession).noquote() << "Session file" << path << "tests not restored:" << why;
        prompts().warning(activeWindow(), QStringLiteral("Warning"),
                          QStringLiteral("The Information page was loaded from %1, but the tests "
                                         "were not restored: %2.")
                              .arg(QDir::toNativeSeparators(path), why));
        if (testsRestored != nullptr)
            *testsRestored = false;
        return true;
    }
    // The output of the runs the file replaces would read as the loaded results' own: the file
    // keeps no output, so each pane starts again from where its results came from.
    const QString loadedFrom =
        QStringLiteral("Session loaded from %1").arg(QDir::toNativeSeparators(path));
    for (int i = 0; i < tests.size(); ++i) {
        CalTest* test = target.tests.at(i);
        // checkTypes has already made every element an object, so toObject here yields the saved
        // test.
        const QJsonObject object = tests.at(i).toObject();
        test->fromJson(object);
        test->loadGrid(object);
        test->loadErrorTerms(object);
        test->loadDeltaTest(object);
        test->page->clearOutput();
        test->page->appendOutput(loadedFrom);
    }
    // The results are now the file's: so is the unit they were measured on, unknown in a file
    // of an older program.
    if (target.measuredUnit != nullptr) {
        // A key missing from the file reads through toString as an empty text.
        for (const UnitKey& unit : kUnitKeys)
            (*target.measuredUnit).*(unit.member) = root.value(QLatin1String(unit.key)).toString();
    }
    if (testsRestored != nullptr)
        *testsRestored = true;
    return true;
}

QJsonObject SessionFile::workState(const Target& target)
{
    // Starts from the same form that save writes and keeps only facility and tests, so version,
    // computer, model, serial and unit texts never appear in the result.
    const QJsonObject file = toJson(target);
    QJsonArray tests;
    for (const QJsonValue& value : file.value(QStringLiteral("tests")).toArray()) {
        QJsonObject test = value.toObject();
        // Printing a report joins the lines of a test's name; that is no work of the operator.
        test.remove(QStringLiteral("name"));
        tests.append(test);
    }
    return {{QStringLiteral("facility"), file.value(QStringLiteral("facility"))},
            {QStringLiteral("tests"), tests}};
}

bool SessionFile::checkTypes(const QJsonObject& root, QString* why)
{
    TypeCheck check;
    // An empty where gives root-level paths such as "serial" and "tests[0].name".
    if (check.object(root, kRootKeys, QString()))
        return true;
    // why is written only on failure; with a null pointer the caller gets only the answer.
    if (why != nullptr)
        *why = check.why;
    return false;
}

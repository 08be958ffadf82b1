// The session file: the Information page and the saved state of every test of one session page,
// as one JSON object, so that an interrupted calibration can be continued later on a fresh page
// of the same model. Files are written atomically, and a file is applied only when all of it can
// be: a file the loader refuses changes nothing and the operator is told why.
#pragma once

#include "session/FacilityEntry.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>

class CalTest;
struct DutTexts;

class SessionFile
{
public:
    // The session page a file is written from or loaded into.
    struct Target
    {
        QString modelText; // the session kind's model text, the file's "dut"
        quint32 serial;    // the DUT's serial number as the bench reports it now
        FacilityEntry& facility;
        const QList<CalTest*>& tests; // tab order
        // The unit the tests' results were measured on, written as "dutModel", "dutSerial" and
        // "dutFirmware" when known, and read back with the tests; null: not kept.
        DutTexts* measuredUnit = nullptr;
        // Whether a unit is connected now: only then can it differ from the file's unit.
        bool unitConnected = true;
    };

    // appDataFolder() + "FC_Sessions/", created when missing.
    static QString sessionsFolder();
    // "<serial>_yyyy-MM-dd_hh.mm.ss.json", the serial written unsigned.
    static QString defaultFileName(quint32 serial, const QDateTime& when);
    // `name` when no file of that name is in `folder`, else the first free "<stem>_<n>.json".
    static QString unusedFileName(const QString& folder, const QString& name);
    static QString localHostName();

    // The local time that file names are stamped with; tests may replace the clock (null
    // restores the local clock).
    static QDateTime now();
    static void setClock(std::function<QDateTime()> clock);

    // The root object of the file.
    static QJsonObject toJson(const Target& target);
    // Writes the file at `path`, replacing it whole or leaving it as it was. A file that cannot
    // be written is logged and shown in a warning box; an empty path (a cancelled dialog) is only
    // logged.
    static bool save(const Target& target, const QString& path);
    // Reads the file at `path` into the Information page and the tests when it is a session file
    // of this model, every value of the type the program writes, and the operator agrees to
    // load another unit's or another computer's session. A file with another number of tests
    // restores the Information page only, and the operator is told that the tests were not
    // restored and why. Returns false when nothing was loaded; every refusal but a cancelled
    // dialog (empty path) is shown in a message box. testsRestored, when given, tells whether
    // the tests were loaded too.
    static bool load(const Target& target, const QString& path, bool* testsRestored = nullptr);

    // What the operator would lose if the page closed unsaved: the Information page and every
    // test's saved state, as the file holds them (without the test names, which printing a
    // report rewrites). Two equal states hold the same work.
    static QJsonObject workState(const Target& target);

    // Whether every value the loader reads from `root` has the type the program writes (a
    // missing value reads as its default) and every text is within its bound; otherwise false
    // with where and what in `why`.
    static bool checkTypes(const QJsonObject& root, QString* why);

    // What a file may hold at most, well above what any session writes: its bytes, each text
    // (names, the unit's texts, every Information page field) and the free notes, in
    // characters. A longer file or text is refused whole, before anything is changed.
    static constexpr qint64 maxFileBytes = 32 * 1024 * 1024;
    static constexpr int maxTextLength = FacilityEntry::maxTextLength;
    static constexpr int maxNotesLength = FacilityEntry::maxNotesLength;

    // Any of the tests has a worker that has not been waited for: its results cannot be read
    // or replaced now.
    static bool anyRunning(const QList<CalTest*>& tests);
};

// The Information page: its initial fields, the record, the session file's "facility" object
// and the laboratory data kept in the settings.
#include "core/AppSettings.h"
#include "session/FacilityEntry.h"

#include "QtPrinters.h"
#include "ScriptedPrompts.h"

#include <QDateEdit>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Looks the field up by object name, so each key in the lists below must also name a line edit on
// the page.
QLineEdit* line(FacilityEntry& page, const char* key)
{
    return page.findChild<QLineEdit*>(QLatin1String(key));
}

// Keys of the single-line text fields, used both as object names and as keys of the "facility"
// session object; with the due date and the notes these nineteen make the 21 keys the round trip
// expects.
const char* const kTextKeys[] = {"report_number",
                                 "condition_received",
                                 "options",
                                 "customer_name",
                                 "customer_address",
                                 "customer_citystatezip",
                                 "customer_email",
                                 "customer_phone",
                                 "operator_name",
                                 "facility_name",
                                 "address",
                                 "city",
                                 "state",
                                 "zip",
                                 "country",
                                 "email",
                                 "phone",
                                 "celcius",
                                 "relative_humidity"};

// The laboratory subset that saveInfo stores in the settings under "facility/" and loadInfo brings
// back; no customer field is among them.
const char* const kLabKeys[] = {"facility_name", "operator_name", "address", "city", "state",
                                "zip",           "country",       "email",   "phone"};

} // namespace

TEST(FacilityEntryPage, NewPageDefaults)
{
    FacilityEntry page;
    const FacilityInfo info = page.facilityInfo();
    // A new page proposes a due date one year after today and the condition "In Tolerance"; every
    // other text field and the notes start empty.
    EXPECT_EQ(info.calibrationDueDate, QDateTime::currentDateTime().addYears(1).date());
    EXPECT_EQ(info.conditionReceived, QStringLiteral("In Tolerance"));
    for (const char* key : kTextKeys) {
        if (QLatin1String(key) != QLatin1String("condition_received"))
            EXPECT_TRUE(line(page, key)->text().isEmpty()) << key;
    }
    EXPECT_TRUE(info.notes.isEmpty());
}

TEST(FacilityEntryPage, JsonRoundTripKeepsEveryFieldAsTyped)
{
    FacilityEntry page;
    for (const char* key : kTextKeys)
        line(page, key)->setText(QStringLiteral("  %1 é\"; ").arg(QLatin1String(key)));
    page.findChild<QDateEdit*>()->setDate(QDate(2027, 3, 9));
    page.findChild<QPlainTextEdit*>()->setPlainText(QStringLiteral("line 1\nline 2"));

    QJsonObject facility;
    page.writeFacilityJson(facility);
    // Nineteen text keys, plus "cal_due" and the notes, make 21.
    EXPECT_EQ(facility.size(), 21);
    // The due date is stored as its Julian day number, a JSON number rather than date text.
    EXPECT_TRUE(facility.value(QStringLiteral("cal_due")).isDouble());
    EXPECT_EQ(facility.value(QStringLiteral("cal_due")).toDouble(),
              double(QDate(2027, 3, 9).toJulianDay()));
    EXPECT_TRUE(facility.contains(QStringLiteral("celcius")));

    // Through text, as the session file stores it.
    const QJsonObject reread = QJsonDocument::fromJson(QJsonDocument(facility).toJson()).object();
    FacilityEntry restored;
    // Read into a second, fresh page, so every match below must come from the object and not from
    // the first page.
    restored.readFacilityJson(reread);
    for (const char* key : kTextKeys)
        EXPECT_EQ(line(restored, key)->text(), line(page, key)->text()) << key;
    EXPECT_EQ(restored.facilityInfo().calibrationDueDate, QDate(2027, 3, 9));
    EXPECT_EQ(restored.facilityInfo().notes, QStringLiteral("line 1\nline 2"));
}

TEST(FacilityEntryPage, ReadingMissingOrMistypedKeys)
{
    // Fields are filled first so the read can be seen to clear some of them and keep others.
    FacilityEntry page;
    line(page, "options")->setText(QStringLiteral("1,8"));
    page.findChild<QPlainTextEdit*>()->setPlainText(QStringLiteral("old notes"));
    page.findChild<QDateEdit*>()->setDate(QDate(2030, 1, 1));

    // No "cal_due", no "notes", no "options"; a number where a text belongs.
    QJsonObject facility{{QStringLiteral("customer_name"), 42},
                         {QStringLiteral("report_number"), QStringLiteral("R-1")}};
    // An absent text key empties its field, and so do absent notes; a number under a text key also
    // reads as empty, while an absent "cal_due" keeps the date the page showed.
    page.readFacilityJson(facility);
    EXPECT_TRUE(line(page, "options")->text().isEmpty());
    EXPECT_TRUE(page.facilityInfo().notes.isEmpty());
    EXPECT_TRUE(line(page, "customer_name")->text().isEmpty());
    EXPECT_EQ(line(page, "report_number")->text(), QStringLiteral("R-1"));
    EXPECT_EQ(page.facilityInfo().calibrationDueDate, QDate(2030, 1, 1));

    // Rows are read one after another into the same page: the first two set the date, from a
    // numeric string and from a number, and each later row is refused and must leave the date the
    // second row set.
    const struct
    {
        QJsonValue value;
        QDate expected;
    } dues[] = {
        {QJsonValue(QString::number(QDate(2028, 5, 6).toJulianDay())), QDate(2028, 5, 6)},
        {QJsonValue(double(QDate(2029, 7, 8).toJulianDay())), QDate(2029, 7, 8)},
        {QJsonValue(QString()), QDate(2029, 7, 8)},              // empty: kept
        {QJsonValue(QStringLiteral("soon")), QDate(2029, 7, 8)}, // not a number: kept
        {QJsonValue(5.55556e81), QDate(2029, 7, 8)},             // beyond any day count: kept
        {QJsonValue(-1e300), QDate(2029, 7, 8)},
        {QJsonValue(QStringLiteral("99999999999999999999")), QDate(2029, 7, 8)},
    };
    for (const auto& d : dues) {
        page.readFacilityJson(QJsonObject{{QStringLiteral("cal_due"), d.value}});
        EXPECT_EQ(page.facilityInfo().calibrationDueDate, d.expected);
    }
}

TEST(FacilityEntryPage, TemperatureAndHumidityTakeNumbersOnlyAndSaySo)
{
    // kept is the field's text after the keys are typed one by one; told is whether
    // numberMessageText is non-empty afterwards.
    struct Case
    {
        const char* key;
        const char* typed;
        const char* kept; // what the field holds after the keys
        bool told;        // whether the page says what the field takes
    };
    // Traced for "150" in either field: "1" and "15" are accepted, the final "0" would make 150,
    // beyond 100, so it is dropped; the field holds "15" and the message is shown. A comma works
    // as the decimal mark, and a lone "-" is held for temperature but counts as no number yet.
    const Case cases[] = {
        {"celcius", "23.5", "23.5", false},
        {"celcius", "-5", "-5", false},
        {"celcius", "21,5", "21,5", false},
        {"celcius", "warm", "", true},
        {"celcius", "2x", "2", true},    // the refused key is told...
        {"celcius", "2x3", "23", false}, // ...until the field holds a number again
        {"celcius", "-", "-", true},     // not a number yet
        {"celcius", "1000", "100", true},
        {"celcius", "150", "15", true}, // beyond 100 degrees: the last key is refused
        {"celcius", "-150", "-15", true},
        {"celcius", "-100", "-100", false},
        {"relative_humidity", "45", "45", false},
        {"relative_humidity", "-", "", true},     // no sign: it cannot be below 0 %
        {"relative_humidity", "150", "15", true}, // beyond 100 %: the last key is refused
        {"relative_humidity", "100", "100", false},
        {"relative_humidity", "100.5", "100.", true},
        {"relative_humidity", "99,9", "99,9", false},
        {"relative_humidity", "45%", "45", true},
    };
    // Each case builds a fresh page, so neither text nor message carries over from the previous
    // case.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " <- " + c.typed);
        FacilityEntry page;
        // keyClicks sends one key press per character, so the field's check runs per key: a
        // refused key is dropped while later keys still arrive, which turns "2x3" into "23".
        QTest::keyClicks(line(page, c.key), QString::fromLatin1(c.typed));
        EXPECT_EQ(line(page, c.key)->text(), QString::fromLatin1(c.kept));
        const QString message = page.numberMessageText();
        // The message follows the latest state: for "2x3" the refused x was told, then the 3 left
        // a number in the field and the message went away.
        EXPECT_EQ(!message.isEmpty(), c.told) << message.toStdString();
        if (c.told) {
            // Each message begins with the field's label followed by "takes a number".
            const bool temperature = QLatin1String(c.key) == QLatin1String("celcius");
            EXPECT_TRUE(message.startsWith(
                temperature ? QStringLiteral("Temperature (C) takes a number")
                            : QStringLiteral("Relative Humidity (%) takes a number")))
                << message.toStdString();
        }
    }
}

TEST(FacilityEntryPage, AnEnvironmentTextFromAnOlderSessionIsKeptAndQuestioned)
{
    FacilityEntry page;
    // Loading does not pass through the per-key check: a text the field would refuse when typed is
    // kept as it came, and the message names the field.
    page.readFacilityJson(QJsonObject{{QStringLiteral("celcius"), QStringLiteral("about 22")},
                                      {QStringLiteral("relative_humidity"), QStringLiteral("40")}});
    EXPECT_EQ(page.facilityInfo().temperature, QStringLiteral("about 22"));
    EXPECT_TRUE(page.numberMessageText().startsWith(QStringLiteral("Temperature (C)")));
    // Mended by the operator, the page says nothing more.
    line(page, "celcius")->setText(QStringLiteral("22"));
    EXPECT_TRUE(page.numberMessageText().isEmpty());
}

// A value beyond its range that a session file brings (where it is kept as it was) is flagged on
// the page, and the documents are told which values they may not print.
TEST(FacilityEntryPage, AnEnvironmentValueBeyondItsRangeIsFlaggedAndNotPrinted)
{
    FacilityEntry page;
    // "150" is a number but lies outside 0 to 100 for humidity; it is kept as read, and the
    // temperature is within range.
    page.readFacilityJson(
        QJsonObject{{QStringLiteral("celcius"), QStringLiteral("22.5")},
                    {QStringLiteral("relative_humidity"), QStringLiteral("150")}});
    EXPECT_EQ(page.facilityInfo().relativeHumidity, QStringLiteral("150"));
    EXPECT_EQ(
        page.numberMessageText(),
        QStringLiteral("Relative Humidity (%) takes a number from 0 to 100, for example 45."));
    // numberProblems works from a FacilityInfo alone; here the humidity is the only problem, so
    // the list has the one entry the page also shows.
    EXPECT_EQ(FacilityEntry::numberProblems(page.facilityInfo()),
              QStringList{page.numberMessageText()});
    // withoutRefusedNumbers returns a copy in which only the out-of-range value is emptied; the
    // valid temperature and the unrelated fields pass through unchanged.
    const FacilityInfo printed = FacilityEntry::withoutRefusedNumbers(page.facilityInfo());
    EXPECT_TRUE(printed.relativeHumidity.isEmpty());
    EXPECT_EQ(printed.temperature, QStringLiteral("22.5"));
    EXPECT_EQ(printed.customerName, page.facilityInfo().customerName);
}

TEST(FacilityEntryPage, SaveThenLoadInfoRestoresTheLaboratory)
{
    // Records each prompt the page raises, with its title, text and proposed answer, and answers
    // with what answerText queued, so no dialog waits for input.
    ScriptedPrompts script;
    FacilityEntry page;
    for (const char* key : kLabKeys)
        line(page, key)->setText(QStringLiteral("lab %1").arg(QLatin1String(key)));
    line(page, "customer_name")->setText(QStringLiteral("not stored"));
    // Only the laboratory keys are saved; the customer name set just above must not reach the
    // settings.
    page.saveInfo();
    {
        // Reads back the settings saveInfo wrote, under the "facility/" prefix.
        PresetSettings settings;
        EXPECT_EQ(settings.value(QStringLiteral("facility/operator_name")).toString(),
                  QStringLiteral("lab operator_name"));
        EXPECT_FALSE(settings.contains(QStringLiteral("facility/customer_name")));
    }

    FacilityEntry other;
    // The answer is queued before loadInfo, which asks for the operator with the stored name
    // proposed and takes the answer in its place.
    script.answerText(QStringLiteral("Jo Operator"));
    other.loadInfo();
    ASSERT_EQ(script.count(), 1);
    EXPECT_EQ(script.last().title, QStringLiteral("Operator"));
    EXPECT_EQ(script.last().text, QStringLiteral("Enter operator name"));
    EXPECT_EQ(script.last().proposed, QStringLiteral("lab operator_name"));
    for (const char* key : kLabKeys) {
        if (QLatin1String(key) != QLatin1String("operator_name"))
            EXPECT_EQ(line(other, key)->text(), QStringLiteral("lab %1").arg(QLatin1String(key)));
    }
    EXPECT_EQ(line(other, "operator_name")->text(), QStringLiteral("Jo Operator"));
    EXPECT_TRUE(line(other, "customer_name")->text().isEmpty());

    // Cancel leaves the operator empty.
    script.answerText(QString(), false);
    other.loadInfo();
    EXPECT_TRUE(line(other, "operator_name")->text().isEmpty());
}

TEST(FacilityEntryPage, LoadInfoWithNothingStoredEmptiesTheLaboratory)
{
    ScriptedPrompts script;
    FacilityEntry page;
    for (const char* key : kLabKeys)
        line(page, key)->setText(QStringLiteral("x"));
    // With nothing stored, every laboratory field is emptied, and the operator prompt still comes,
    // proposing an empty name.
    page.loadInfo();
    for (const char* key : kLabKeys)
        EXPECT_TRUE(line(page, key)->text().isEmpty()) << key;
    EXPECT_TRUE(script.last().proposed.isEmpty());
}

// A laboratory text in the settings longer than anyone types is refused with the rest of the
// laboratory: the page keeps what it shows and asks for no operator. At the bound it loads.
TEST(FacilityEntryPage, LoadInfoRefusesAnOversizedStoredTextAndChangesNothing)
{
    // maxTextLength is the longest stored text loadInfo accepts; each round of the loop makes
    // exactly one laboratory key one character longer than that.
    const int bound = FacilityEntry::maxTextLength;
    ScriptedPrompts script;
    for (const char* oversized : kLabKeys) {
        {
            PresetSettings settings;
            // Every key is rewritten in each round, so the oversized value of an earlier round
            // does not remain.
            for (const char* key : kLabKeys)
                settings.setValue(QStringLiteral("facility/%1").arg(QLatin1String(key)),
                                  QString(key == oversized ? bound + 1 : bound, QLatin1Char('s')));
        }
        FacilityEntry page;
        for (const char* key : kLabKeys)
            line(page, key)->setText(QStringLiteral("shown"));
        // Forgets the prompts of earlier rounds, so count() sees only this load.
        script.clear();
        page.loadInfo();
        // The warning is the only prompt: all keys are checked before any field changes, so the
        // operator prompt never comes and every field keeps "shown".
        ASSERT_EQ(script.count(), 1) << oversized;
        EXPECT_EQ(script.last().title, QStringLiteral("Warning")) << oversized;
        // The counts are written with group separators; this fixed text matches only while
        // maxTextLength is 4,096.
        EXPECT_EQ(script.last().text,
                  QStringLiteral("The laboratory data in the settings cannot be loaded: "
                                 "facility/%1 holds 4,097 characters; at most 4,096 are read.\n\n"
                                 "Nothing was loaded.")
                      .arg(QLatin1String(oversized)))
            << oversized;
        for (const char* key : kLabKeys)
            EXPECT_EQ(line(page, key)->text(), QStringLiteral("shown")) << oversized << " " << key;
    }

    {
        // At exactly the bound every key loads, and the operator prompt follows with the stored
        // text proposed.
        PresetSettings settings;
        for (const char* key : kLabKeys)
            settings.setValue(QStringLiteral("facility/%1").arg(QLatin1String(key)),
                              QString(bound, QLatin1Char('s')));
    }
    FacilityEntry page;
    script.clear();
    script.answerText(QString(bound, QLatin1Char('o')));
    page.loadInfo();
    EXPECT_EQ(script.last().title, QStringLiteral("Operator"));
    EXPECT_EQ(script.last().proposed, QString(bound, QLatin1Char('s')));
    EXPECT_EQ(line(page, "city")->text(), QString(bound, QLatin1Char('s')));
}

// A word wider than the notes box stays whole on its line and the box scrolls to it: wrapping
// within such a word made the layout search the rest of the word for every line it broke.
TEST(FacilityEntryPage, AWordWiderThanTheNotesStaysWholeAndOrdinaryTextWraps)
{
    FacilityEntry page;
    // Shown at a fixed size so the notes box has a real width for the layout to wrap against.
    page.resize(1024, 768);
    page.show();
    auto* notes = page.findChild<QPlainTextEdit*>(QStringLiteral("notes"));
    ASSERT_NE(notes, nullptr);
    QString word;
    // Five thousand characters with no space make one word far wider than the box.
    for (int i = 0; i < 5000; ++i)
        word.append(QLatin1Char("0123456789abcdef"[i % 16]));
    QString words;
    // Ordinary words repeated to at least five thousand characters make a block that must wrap.
    while (words.size() < 5000)
        words.append(QStringLiteral("received in tolerance "));
    notes->setPlainText(word + QLatin1Char('\n') + words);
    // Painting lays out the text, so the blocks have lines to count.
    notes->repaint();
    const QTextBlock first = notes->document()->firstBlock();
    ASSERT_NE(first.layout(), nullptr);
    // The long word's block stays on one line while the ordinary block breaks into several, and
    // the text itself gains no inserted breaks.
    EXPECT_EQ(first.layout()->lineCount(), 1);
    EXPECT_GT(first.next().layout()->lineCount(), 1);
    EXPECT_EQ(notes->toPlainText(), word + QLatin1Char('\n') + words);
}

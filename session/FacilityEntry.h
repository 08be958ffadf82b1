// The Information page: report, customer, laboratory and environment data of a session. The
// laboratory part can be kept in the settings between runs.
#pragma once

#include "session/FacilityInfo.h"

#include <QWidget>

#include <vector>

class QDateEdit;
class QJsonObject;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

class FacilityEntry : public QWidget
{
    Q_OBJECT

public:
    explicit FacilityEntry(QWidget* parent = nullptr);

    // The longest texts the page takes from a file or the settings, in characters: each
    // one-line field, and the free notes. Far beyond anything typed, and short enough that a
    // page at the bounds shows at once.
    static constexpr int maxTextLength = 4096;
    static constexpr int maxNotesLength = 1000000;

    FacilityInfo facilityInfo() const;
    void readFacilityJson(const QJsonObject& facility);
    void writeFacilityJson(QJsonObject& facility) const;

    // What the page says about a temperature or humidity that is not a number; empty when both
    // are numbers or empty.
    QString numberMessageText() const;

    // What the page says about each environment value of the record that is not a number within
    // its field's range (as an older session file may hold), one line per value; empty when
    // every value is a number in range or empty.
    static QStringList numberProblems(const FacilityInfo& info);
    // The record with every value numberProblems speaks of emptied: what a document may print.
    static FacilityInfo withoutRefusedNumbers(FacilityInfo info);

public slots:
    void saveInfo();
    void loadInfo();

private:
    // One line editor of a text field: its member in the record and its JSON key.
    struct TextField
    {
        QString FacilityInfo::*member;
        const char* jsonKey;
        QLineEdit* edit;
    };

    QLineEdit* addLine(class QFormLayout* form, const QString& label, QString FacilityInfo::*member,
                       const char* jsonKey, const QString& initial = QString());
    QLineEdit* lineFor(QString FacilityInfo::*member) const;
    // Temperature and humidity take numbers within their range only, and the page says so beside
    // them.
    void acceptNumbersOnly();
    void updateNumberMessage();

    std::vector<TextField> m_textFields;
    QDateEdit* m_dueDate = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    QLabel* m_numberMessage = nullptr;
    // The number field whose last key was refused, until its text changes.
    QLineEdit* m_rejectedInput = nullptr;
};

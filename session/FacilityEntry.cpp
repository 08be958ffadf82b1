#include "session/FacilityEntry.h"

#include "core/AppSettings.h"
#include "core/PromptService.h"
#include "core/ReadBounds.h"

#include <QDateEdit>
#include <QDateTime>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr char kDueDateKey[] = "cal_due";
constexpr char kNotesKey[] = "notes";

// The laboratory fields kept in the settings, in the order they are saved.
struct LabSetting
{
    QString FacilityInfo::*member;
    const char* key;
};

const LabSetting kLabSettings[] = {
    {&FacilityInfo::facilityName, "facility/facility_name"},
    {&FacilityInfo::operatorName, "facility/operator_name"},
    {&FacilityInfo::labAddress, "facility/address"},
    {&FacilityInfo::labCity, "facility/city"},
    {&FacilityInfo::labState, "facility/state"},
    {&FacilityInfo::labZip, "facility/zip"},
    {&FacilityInfo::labCountry, "facility/country"},
    {&FacilityInfo::labEmail, "facility/email"},
    {&FacilityInfo::labPhone, "facility/phone"},
};

// The text keys of the "facility" object in the order they are written ("facility_name" before
// "operator_name"); "cal_due" goes after "report_number" and "notes" last.
struct JsonText
{
    QString FacilityInfo::*member;
    const char* key;
};

const JsonText kJsonTexts[] = {
    {&FacilityInfo::reportNumber, "report_number"},
    {&FacilityInfo::conditionReceived, "condition_received"},
    {&FacilityInfo::deviceOptions, "options"},
    {&FacilityInfo::customerName, "customer_name"},
    {&FacilityInfo::customerAddress, "customer_address"},
    {&FacilityInfo::customerCityStateZip, "customer_citystatezip"},
    {&FacilityInfo::customerEmail, "customer_email"},
    {&FacilityInfo::customerPhone, "customer_phone"},
    {&FacilityInfo::facilityName, "facility_name"},
    {&FacilityInfo::operatorName, "operator_name"},
    {&FacilityInfo::labAddress, "address"},
    {&FacilityInfo::labCity, "city"},
    {&FacilityInfo::labState, "state"},
    {&FacilityInfo::labZip, "zip"},
    {&FacilityInfo::labCountry, "country"},
    {&FacilityInfo::labEmail, "email"},
    {&FacilityInfo::labPhone, "phone"},
    {&FacilityInfo::temperature, "celcius"},
    {&FacilityInfo::relativeHumidity, "relative_humidity"},
};

// The environment fields that are printed on the certificate as numbers.
struct NumberRule
{
    QString FacilityInfo::*member;
    const char* label;
    int minimum;
    int maximum;
};

const NumberRule kNumberRules[] = {
    {&FacilityInfo::temperature, "Temperature (C)", -100, 100},
    {&FacilityInfo::relativeHumidity, "Relative Humidity (%)", 0, 100},
};

// What a number field lets the operator type: digits with one decimal point or comma, and a sign
// where the range goes below zero.
QRegularExpression numberPattern(const NumberRule& rule)
{
    return QRegularExpression(rule.minimum < 0 ? QStringLiteral("[+-]?\\d{0,3}([.,]\\d*)?")
                                               : QStringLiteral("\\+?\\d{0,3}([.,]\\d*)?"));
}

// True for an empty field or a complete number within the rule's range.
bool holdsNumber(const NumberRule& rule, const QString& text)
{
    if (text.isEmpty())
        return true;
    QString normalised = text;
    normalised.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = QLocale::c().toDouble(normalised, &ok);
    const QRegularExpression whole(
        QRegularExpression::anchoredPattern(numberPattern(rule).pattern()));
    return ok && whole.match(text).hasMatch() && value >= rule.minimum && value <= rule.maximum;
}

// Refuses a key that makes the text a number beyond the field's range, as the pattern refuses one
// that makes it no number: no later key can bring such a number back within the range.
class EnvironmentValidator : public QRegularExpressionValidator
{
public:
    EnvironmentValidator(const NumberRule& rule, QObject* parent)
        : QRegularExpressionValidator(numberPattern(rule), parent), rule(rule)
    {
    }

    State validate(QString& input, int& pos) const override
    {
        const State state = QRegularExpressionValidator::validate(input, pos);
        if (state == Invalid)
            return state;
        QString normalised = input;
        normalised.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double value = QLocale::c().toDouble(normalised, &ok);
        return ok && (value < rule.minimum || value > rule.maximum) ? Invalid : state;
    }

private:
    const NumberRule& rule;
};

QString numberMessage(const NumberRule& rule)
{
    return QStringLiteral("%1 takes a number from %2 to %3, for example %4.")
        .arg(QLatin1String(rule.label))
        .arg(rule.minimum)
        .arg(rule.maximum)
        .arg(rule.minimum < 0 ? QStringLiteral("23.5") : QStringLiteral("45"));
}

QGroupBox* makeGroup(const char* title, QWidget* parent)
{
    auto* group = new QGroupBox(QObject::tr(title), parent);
    group->setAlignment(Qt::AlignHCenter);
    group->setFlat(true);
    return group;
}

QFormLayout* makeForm()
{
    auto* form = new QFormLayout;
    form->setSpacing(10);
    return form;
}

} // namespace

FacilityEntry::FacilityEntry(QWidget* parent) : QWidget(parent)
{
    using F = FacilityInfo;

    QGroupBox* report = makeGroup("Report Information", this);
    QFormLayout* reportForm = makeForm();
    addLine(reportForm, QStringLiteral("Report/Cert Number"), &F::reportNumber, "report_number");
    m_dueDate = new QDateEdit(QDateTime::currentDateTime().addYears(1).date(), this);
    m_dueDate->setObjectName(QLatin1String(kDueDateKey));
    reportForm->addRow(QStringLiteral("Calibration Interval Due Date"), m_dueDate);
    addLine(reportForm, QStringLiteral("Condition Received"), &F::conditionReceived,
            "condition_received", QStringLiteral("In Tolerance"));
    addLine(reportForm, QStringLiteral("Device Options (e.g. 1,8)"), &F::deviceOptions, "options");
    report->setLayout(reportForm);

    QGroupBox* customer = makeGroup("Customer Information", this);
    QFormLayout* customerForm = makeForm();
    addLine(customerForm, QStringLiteral("Customer"), &F::customerName, "customer_name");
    addLine(customerForm, QStringLiteral("Address"), &F::customerAddress, "customer_address");
    addLine(customerForm, QStringLiteral("City/State/Zip"), &F::customerCityStateZip,
            "customer_citystatezip");
    addLine(customerForm, QStringLiteral("Email"), &F::customerEmail, "customer_email");
    addLine(customerForm, QStringLiteral("Phone"), &F::customerPhone, "customer_phone");
    customer->setLayout(customerForm);

    auto* topRow = new QHBoxLayout;
    topRow->addWidget(report);
    topRow->addSpacing(30);
    topRow->addWidget(customer);

    QGroupBox* lab = makeGroup("Calibration Lab Information", this);
    QFormLayout* labForm = makeForm();
    addLine(labForm, QStringLiteral("Facility"), &F::facilityName, "facility_name");
    addLine(labForm, QStringLiteral("Operator"), &F::operatorName, "operator_name");
    addLine(labForm, QStringLiteral("Address"), &F::labAddress, "address");
    addLine(labForm, QStringLiteral("City"), &F::labCity, "city");
    addLine(labForm, QStringLiteral("State"), &F::labState, "state");
    addLine(labForm, QStringLiteral("ZIP Code"), &F::labZip, "zip");
    addLine(labForm, QStringLiteral("Country"), &F::labCountry, "country");
    addLine(labForm, QStringLiteral("Email"), &F::labEmail, "email");
    addLine(labForm, QStringLiteral("Phone"), &F::labPhone, "phone");

    auto* saveButton = new QPushButton(QStringLiteral("Save Info"), this);
    auto* loadButton = new QPushButton(QStringLiteral("Load Info"), this);
    saveButton->setMinimumHeight(40);
    loadButton->setMinimumHeight(40);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(saveButton);
    buttons->addWidget(loadButton);

    auto* labColumn = new QVBoxLayout;
    labColumn->addLayout(labForm);
    labColumn->addSpacing(10);
    labColumn->addLayout(buttons);
    labColumn->addStretch();

    QFormLayout* environmentForm = makeForm();
    addLine(environmentForm, QStringLiteral("Temperature (C)"), &F::temperature, "celcius");
    addLine(environmentForm, QStringLiteral("Relative Humidity (%)"), &F::relativeHumidity,
            "relative_humidity");
    m_numberMessage = new QLabel(this);
    m_numberMessage->setObjectName(QStringLiteral("numberMessage"));
    m_numberMessage->setWordWrap(true);
    m_numberMessage->setStyleSheet(QStringLiteral("QLabel { color: rgb(200,0,0); }"));
    m_numberMessage->hide();
    environmentForm->addRow(m_numberMessage);
    m_notes = new QPlainTextEdit(this);
    m_notes->setObjectName(QLatin1String(kNotesKey));
    // Lines wrap between words only. Wrapping within a word as well costs the layout a search
    // through the rest of the word for every line it breaks: a pasted code of a few hundred
    // thousand characters without a space held the window for seconds, a million for a minute.
    // A word wider than the box stays whole and the box scrolls sideways to it.
    m_notes->setWordWrapMode(QTextOption::WordWrap);
    environmentForm->addRow(QStringLiteral("Notes"), m_notes);
    acceptNumbersOnly();

    auto* labRow = new QHBoxLayout;
    labRow->addLayout(labColumn);
    labRow->addSpacing(30);
    labRow->addLayout(environmentForm);
    lab->setLayout(labRow);

    // The fields scroll when the window is too low for them.
    auto* content = new QWidget;
    auto* page = new QVBoxLayout(content);
    page->addLayout(topRow);
    page->addWidget(lab);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    connect(saveButton, &QPushButton::clicked, this, &FacilityEntry::saveInfo);
    connect(loadButton, &QPushButton::clicked, this, &FacilityEntry::loadInfo);
}

QLineEdit* FacilityEntry::addLine(QFormLayout* form, const QString& label,
                                  QString FacilityInfo::*member, const char* jsonKey,
                                  const QString& initial)
{
    auto* edit = new QLineEdit(initial, this);
    edit->setObjectName(QLatin1String(jsonKey));
    form->addRow(label, edit);
    m_textFields.push_back({member, jsonKey, edit});
    return edit;
}

void FacilityEntry::acceptNumbersOnly()
{
    for (const NumberRule& rule : kNumberRules) {
        QLineEdit* edit = lineFor(rule.member);
        edit->setValidator(new EnvironmentValidator(rule, edit));
        // A key the field refuses says why at once; a text that is not a number yet (typed
        // half, or read from an older session file, where it is kept) says so until mended.
        connect(edit, &QLineEdit::inputRejected, this, [this, edit] {
            m_rejectedInput = edit;
            updateNumberMessage();
        });
        connect(edit, &QLineEdit::textChanged, this, [this] {
            m_rejectedInput = nullptr;
            updateNumberMessage();
        });
    }
}

void FacilityEntry::updateNumberMessage()
{
    QStringList problems;
    for (const NumberRule& rule : kNumberRules) {
        QLineEdit* edit = lineFor(rule.member);
        if (edit == m_rejectedInput || !holdsNumber(rule, edit->text()))
            problems << numberMessage(rule);
    }
    m_numberMessage->setText(problems.join(QLatin1Char('\n')));
    m_numberMessage->setVisible(!problems.isEmpty());
}

QString FacilityEntry::numberMessageText() const
{
    return m_numberMessage->isHidden() ? QString() : m_numberMessage->text();
}

QStringList FacilityEntry::numberProblems(const FacilityInfo& info)
{
    QStringList problems;
    for (const NumberRule& rule : kNumberRules) {
        if (!holdsNumber(rule, info.*(rule.member)))
            problems << numberMessage(rule);
    }
    return problems;
}

FacilityInfo FacilityEntry::withoutRefusedNumbers(FacilityInfo info)
{
    for (const NumberRule& rule : kNumberRules) {
        if (!holdsNumber(rule, info.*(rule.member)))
            (info.*(rule.member)).clear();
    }
    return info;
}

QLineEdit* FacilityEntry::lineFor(QString FacilityInfo::*member) const
{
    for (const TextField& f : m_textFields) {
        if (f.member == member)
            return f.edit;
    }
    return nullptr;
}

FacilityInfo FacilityEntry::facilityInfo() const
{
    FacilityInfo info;
    for (const TextField& f : m_textFields)
        info.*(f.member) = f.edit->text();
    info.calibrationDueDate = m_dueDate->date();
    info.notes = m_notes->toPlainText();
    return info;
}

void FacilityEntry::writeFacilityJson(QJsonObject& facility) const
{
    const FacilityInfo info = facilityInfo();
    for (const JsonText& t : kJsonTexts) {
        facility.insert(QLatin1String(t.key), info.*(t.member));
        if (t.member == &FacilityInfo::reportNumber)
            facility.insert(QLatin1String(kDueDateKey),
                            static_cast<double>(info.calibrationDueDate.toJulianDay()));
    }
    facility.insert(QLatin1String(kNotesKey), info.notes);
}

void FacilityEntry::readFacilityJson(const QJsonObject& facility)
{
    // A missing key, or one that is not a string, empties its field.
    for (const JsonText& t : kJsonTexts)
        lineFor(t.member)->setText(facility.value(QLatin1String(t.key)).toString());
    m_notes->setPlainText(facility.value(QLatin1String(kNotesKey)).toString());

    const QJsonValue due = facility.value(QLatin1String(kDueDateKey));
    bool ok = false;
    qint64 julianDay = 0;
    if (due.isDouble()) {
        // A number beyond what a day count holds is no date (and converting it is undefined).
        const double day = due.toDouble();
        ok = day > -9.2e18 && day < 9.2e18;
        if (ok)
            julianDay = static_cast<qint64>(day);
    } else if (due.isString()) {
        julianDay = due.toString().toLongLong(&ok);
    }
    if (ok)
        m_dueDate->setDate(QDate::fromJulianDay(julianDay));
}

void FacilityEntry::saveInfo()
{
    const FacilityInfo info = facilityInfo();
    PresetSettings settings;
    for (const LabSetting& s : kLabSettings)
        settings.setValue(QLatin1String(s.key), info.*(s.member));
}

void FacilityEntry::loadInfo()
{
    PresetSettings settings;
    FacilityInfo stored;
    for (const LabSetting& s : kLabSettings) {
        const QString value = settings.value(QLatin1String(s.key), QString()).toString();
        // The settings are a file like any other: a text no one types is refused, with the
        // rest of the laboratory, before a field is changed.
        if (value.size() > maxTextLength) {
            prompts().warning(
                this, QStringLiteral("Warning"),
                QStringLiteral("The laboratory data in the settings cannot be loaded: %1.\n\n"
                               "Nothing was loaded.")
                    .arg(ReadBounds::textTooLong(QLatin1String(s.key), value.size(),
                                                 maxTextLength)));
            return;
        }
        stored.*(s.member) = value;
    }
    for (const LabSetting& s : kLabSettings) {
        if (s.member != &FacilityInfo::operatorName)
            lineFor(s.member)->setText(stored.*(s.member));
    }
    const QString name =
        prompts().getText(this, QStringLiteral("Operator"), QStringLiteral("Enter operator name"),
                          stored.operatorName, nullptr, QLineEdit::Normal);
    lineFor(&FacilityInfo::operatorName)->setText(name);
}

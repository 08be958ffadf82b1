// The rich-text document that calibration reports, certificates and every test's report section
// are written into, top to bottom through one cursor, and then printed to a PDF file.
// GUI thread only.
#pragma once

#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTableFormat>
#include <QVariant>
#include <QVector>

#include <memory>

class QTextTable;

// One column of a table: its header text and its width in percent of the table width.
struct ReportColumn
{
    QString header;
    float widthPercent = 0.0f;
};

// Lines of a key/value column: key first, value second.
using KeyValueList = QList<QPair<QString, QString>>;

class ReportDocument
{
public:
    ReportDocument();
    ~ReportDocument();
    ReportDocument(const ReportDocument&) = delete;
    ReportDocument& operator=(const ReportDocument&) = delete;

    // Tables: a header row and one spare row; every addRow appends a new spare row before it
    // fills the row the cursor is in, so a finished table ends in one empty row.
    // keepFormats false switches the cell and header formats to plain Times for good.
    // The rows are collected and the table enters the document at its final size when it ends,
    // or as it stands when anything else is written while it is open (from then on it grows row
    // by row): every row added to a table in the document makes it rescan all its frames.
    void beginTable(const QVector<ReportColumn>& columns, bool compact, bool keepFormats);
    void addRow(const QVector<QVariant>& values);
    void endTable();

    void addText(const QString& text);
    void addFormattedText(const QString& text, const QTextCharFormat& format);
    // Text the operator wrote freely (the notes): as addFormattedText, but a word longer than a
    // line can hold is given a place to wrap every few characters (zero-width spaces), so that
    // laying it out costs what its length costs and not its square.
    void addFreeText(const QString& text, const QTextCharFormat& format);
    void addTitleBanner(const QString& leftText, const QString& rightText);
    void addHeading(const QString& text, int level);
    void addKeyValueColumns(const KeyValueList& left, const KeyValueList& right);
    void addLetterhead();
    // Scales the image to int(fraction x 612) pixels wide, keeping its aspect ratio.
    void addImage(const QImage& image, double fraction);
    void addPageBreak();
    void setAlignment(Qt::Alignment alignment);

    // True when the document holds more than 112 lines.
    bool exceedsLineLimit();

    // Prints the document to a PDF file (Letter, high resolution). An empty name writes nothing.
    // A file that cannot be written is reported to the operator and any file of that name is
    // left as it was. Returns whether the file was written.
    bool printToPdf(const QString& fileName);

    // Asks the operator for the file name, proposing documentsFolder() + baseName + ".pdf",
    // then prints to it; a cancelled dialog writes nothing. Returns whether a file was written.
    bool saveWithDialog(const QString& baseName);

    // "<reportNumber> <model> sn <serial> <kind>", or "untitled" when the report number is
    // empty; kind is "report" or "cert". A folder separator in the texts (a chamber line's
    // serial "N/A", a report number "2024/117") becomes "-", so the name stays one file name.
    static QString pdfBaseName(const QString& reportNumber, const QString& model,
                               const QString& serial, const QString& kind);

    // What has been written; a table still collecting its rows is not in it yet.
    const QTextDocument* document() const { return &doc; }

private:
    // A table whose rows are still being collected: cell texts in cursor order, row by row.
    struct PendingTable
    {
        QTextTableFormat format;
        int columns = 0;
        int rows = 0;
        QVector<QString> cells;
        int cursorCell = 0; // the cell the next value goes to
    };

    QTextTable* insertOneRowTable();
    void writePendingTable();
    void setBlockAlignment(Qt::Alignment alignment);
    bool closeStrayTable(const char* operation);

    QTextDocument doc;
    QTextCursor cursor;
    QTextCharFormat textFormat;
    QTextCharFormat cellFormat;
    QTextCharFormat headerFormat;
    // The open table once it is in the document; null while it is pending.
    QTextTable* currentTable = nullptr;
    // Set from beginTable until the table enters the document.
    std::unique_ptr<PendingTable> pendingTable;
};

// A character format that carries only a font: family, point size and, when not negative, a
// weight (QFont::Bold for bold).
QTextCharFormat fontFormat(const QString& family, int pointSize, int weight = -1);

// The user's Documents folder with "/" appended, created (one level) when it is missing.
QString documentsFolder();

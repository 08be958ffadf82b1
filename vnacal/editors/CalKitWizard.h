// The calibration-kit manager: lists the read-only system kits and the user's kits (one ".skt"
// INI file each, named by its base name) and adds, copies, deletes and edits the user's kits.
#pragma once

#include "vnacal/CalKit.h"
#include "vnacal/editors/VTWidgets.h"

#include <QList>
#include <QString>

class QTableWidget;

// One row of the kit list.
struct KitListEntry
{
    QString name; // the file's base name
    QString description;
    int connector = 5;
    QString path; // absolute
    bool isSystem = false;
};

// The compiled-in folder of the system kits.
inline const QString kSystemCalKitFolder = QStringLiteral(":/resources/calkits");

// The ".skt" files of the folder, by name regardless of case.
QList<KitListEntry> listKitFiles(const QString& folder, bool isSystem);
// Appends the system kits, then the user kits, each part in connector order.
void scanKitFolders(QList<KitListEntry>& list);
// The entries of each connector in the order 1.0mm, 1.8mm, 2.4mm, 2.92mm, 3.5mm, SMA, N, APC,
// Other; an entry with any other connector is dropped.
QList<KitListEntry> orderByConnector(const QList<KitListEntry>& list);
void reloadKitList(QList<KitListEntry>& list);
// True when an entry has exactly this name or the user folder already holds "<name>.skt" (a kit
// hidden by its connector still owns its file).
bool kitNameTaken(const QList<KitListEntry>& list, const QString& name);
// Letters, digits, white space, '_', '-', '(' and ')', not starting or ending in white space.
bool isValidKitName(const QString& name);
// Reads the entry's kit file into `kit`, named after the entry; false when it does not read
// (see CalKit::read), with `kit` as it was and the operator's line on why in `why`: the file's
// path and what was refused.
bool readKitFile(const KitListEntry& entry, vnacal::CalKit& kit, QString* why);

void addKitFile(QList<KitListEntry>& list, const QString& name);
void copyKitFile(QList<KitListEntry>& list, int row);
void deleteKitFile(QList<KitListEntry>& list, int row);
void editKitFile(QList<KitListEntry>& list, int row);

class CalKitWizard : public VTDialog
{
    Q_OBJECT
public:
    explicit CalKitWizard(QWidget* parent = nullptr);

    const QList<KitListEntry>& kitList() const { return m_kits; }
    QTableWidget* table() const { return m_table; }
    void refreshTable();

public slots:
    void addCalKitPressed();
    void editCalKitPressed();
    void copyCalKitPressed();
    void deleteCalKitPressed();
    void changeUserDirectoryPressed();

private:
    // The current row when it names a kit; otherwise tells the operator and gives -1.
    int currentKitRow();

    QList<KitListEntry> m_kits;
    QTableWidget* m_table;
};

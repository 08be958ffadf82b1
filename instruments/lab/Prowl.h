// The station's client of Prowl, the maker's analysis application, over its SCPI socket on the
// local machine: makes sure Prowl has the wanted analyzer connected, switches its measurement
// mode and offers plain writes and queries; the EVM tests fetch demodulation results with it.
//
// Threads: created on the GUI thread by a test's constructor, used from that test's worker.
// showError crosses to the GUI thread queued (the worker does not wait for the box).
#pragma once

#include "visa.h"

#include <QObject>
#include <QString>

// Prowl's measurement modes, by the index setMode takes.
enum ProwlMode : unsigned
{
    ProwlModeSA,
    ProwlModeRTSA,
    ProwlModeZS,
    ProwlModeHarmonics,
    ProwlModeScalar,
    ProwlModePNoise,
    ProwlModeDDEMOD,
    ProwlModeEMI,
    ProwlModeADEMOD,
    ProwlModeIH,
    ProwlModeSEM,
};

class Prowl : public QObject
{
    Q_OBJECT

public:
    Prowl();
    ~Prowl() override;

    // Opens the socket of Prowl on this machine (the shared VISA resource manager first, when
    // needed); false when either cannot be opened.
    bool open();
    // Has Prowl release its analyzer ("SYSTEM:CLOSE") and closes the socket.
    void close();

    // Sends one command line (a line feed is added when missing).
    void write(const QString& command);
    // Sends the command and returns its reply, trimmed; empty when none came.
    QString query(const QString& command);
    bool queryBool(const QString& command);
    int queryInt(const QString& command);
    double queryDouble(const QString& command);

    // Whether Prowl's identity is the maker's with the wanted analyzer serial.
    bool identify(int wantedSerial);
    // The same for an identity reply already read: manufacturer, model and serial from it.
    bool readIdentity(const QString& reply, int wantedSerial);
    // Makes Prowl connect the analyzer with that serial and waits (up to 22 polls a second
    // apart) until it is active; true when Prowl then has it.
    bool connectDevice(int wantedSerial);
    void setContinuous(bool on);
    // Switches the measurement mode; false (and an "Error" box) when Prowl does not take it.
    bool setMode(unsigned mode);
    // Runs two measurements and fetches the 14 demodulation results into out (the average EVM
    // in percent first); values not read stay NaN.
    void fetchDdemod(double* out);

    // The keyword a mode is selected with; empty for an index that is no mode.
    static QString modeKeyword(unsigned mode);
    // "TCPIP0::localhost::<port>::SOCKET", the port 5025 or VT_PROWL_PORT.
    static QByteArray resourceName();

    ViSession session = 0;
    bool connected = false;
    QString manufacturer;
    QString model;
    int serial = 0;

signals:
    void showError(const QString& message);

public slots:
    void showErrorMessageDialog(const QString& message);
};

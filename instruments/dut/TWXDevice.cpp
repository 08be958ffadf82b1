#include "instruments/dut/TWXDevice.h"

#include "core/PromptService.h"
#include "instruments/dut/SerialPortSelect.h"
#include "instruments/dut/TwxSwitchDriver.h"

#include <QComboBox>

#include <memory>

namespace {

// The highest switch port of each device type.
constexpr int kHighestPort[] = {8, 4};

} // namespace

TWXDevice::~TWXDevice()
{
    if (opened)
        close();
}

bool TWXDevice::open()
{
    // A second open would take a second slot of the driver for the same port.
    if (opened)
        return true;
    int comPort = 0;
    {
        auto dialog = std::make_unique<SerialPortSelect>();
        // Closed with its window button, it opens the port it shows all the same.
        prompts().exec(dialog.get());
        comPort = dialog->portCombo->currentData().toInt();
    }
    int slot = -1;
    const int status = switchPortOpen(unsigned(comPort), &slot);
    if (status != kSwitchOk) {
        setOpenFailure(QStringLiteral("COM%1 could not be opened (%2)").arg(comPort).arg(status));
        return false;
    }
    int type = 0;
    unsigned number = 0;
    unsigned word = 0;
    const int identified = switchIdentify(slot, &type, &number, &word);
    if (identified != kSwitchOk) {
        switchPortClose(slot);
        setOpenFailure(
            QStringLiteral("no TWX switch identified on COM%1 (%2)").arg(comPort).arg(identified));
        return false;
    }
    handle = slot;
    typeCode = type;
    serial = int32_t(number);
    model = word;
    setOpenFailure(QString());
    opened = true;
    return true;
}

void TWXDevice::close()
{
    if (opened)
        switchPortClose(handle);
    opened = false;
    handle = -1;
    serial = 0;
    model = 0;
}

bool TWXDevice::isConnected()
{
    return opened;
}

int32_t TWXDevice::serialNumber()
{
    return serial;
}

int32_t TWXDevice::deviceType()
{
    return typeCode;
}

bool TWXDevice::selectPort(int port)
{
    if (!opened || port <= 0 || typeCode < 0 || typeCode >= int(std::size(kHighestPort)))
        return false;
    if (port > kHighestPort[typeCode])
        return false;
    return switchSelectPort(handle, unsigned(port)) == kSwitchOk;
}

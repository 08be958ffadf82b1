// Base of every wrapper of a device under test, so that the Equipment page can open, probe and
// close the DUT of a session without knowing its family. Wrappers live by value in the Bench and
// are never destroyed through this base.
#pragma once

#include "core/DeviceName.h"

#include <QString>

#include <cstdint>
#include <vector>

class Device
{
public:
    // Connects to the first unit the family's library finds; false when none could be opened.
    virtual bool open() = 0;
    // Releases the unit when open; always leaves the wrapper not open.
    virtual void close() = 0;
    // Whether the DUT is usable now; for some families an active probe.
    virtual bool isConnected() = 0;
    // The serial number reported when the unit was opened.
    virtual int32_t serialNumber() = 0;
    // The family library's device-type code, or 0.
    virtual int32_t deviceType() = 0;

    // Why the last open failed, in the words the wrapper or its library gave (refused, not
    // found, firmware too old...), for the Equipment page to show; empty when none was given.
    QString openFailure() const { return failureReason; }

    // The DUT kind the wrapper was last selected for; only the Bench's DUT selection writes it.
    DeviceName kind{};

protected:
    // An open records its reason when it fails and clears it when it succeeds.
    void setOpenFailure(const QString& reason) { failureReason = reason; }

    Device() = default;
    ~Device() = default;
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

private:
    QString failureReason;
};

// Asks each wrapper in turn whether it is connected and closes the ones that are. A wrapper
// whose probe fails closes itself and answers false, so it is not closed twice.
inline void closeConnectedDevices(const std::vector<Device*>& devices)
{
    for (Device* device : devices) {
        if (device->isConnected())
            device->close();
    }
}

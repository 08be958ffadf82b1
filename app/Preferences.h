// The operator's four preference flags, held by the main window and read through a pointer by
// every session, Equipment page and test.
#pragma once

struct Preferences
{
    bool isTestEndedAlert = false;
    bool isAutosaveSessions = false;
    bool isAutoconnectPassiveEquip = false;
    bool isProduction = false;
};

// The four operator preferences, held by the main window and read by every session through a
// pointer that stays valid for the life of the window.
#pragma once

struct Preferences
{
    bool isTestEndedAlert = false;
    bool isAutosaveSessions = false;
    bool isAutoconnectPassiveEquip = false;
    bool isProduction = false;
};

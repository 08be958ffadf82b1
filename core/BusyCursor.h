// The wait cursor over the whole program while work the operator waits for runs on the GUI
// thread (a long report built and printed), for the life of the object. A prompt shown meanwhile
// gets the normal cursor back for as long as it is open (QtPromptService).
#pragma once

class BusyCursor
{
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// The normal cursor for the life of the object when a BusyCursor (or any override) is active;
// nothing otherwise.
class NormalCursorDuringPrompt
{
public:
    NormalCursorDuringPrompt();
    ~NormalCursorDuringPrompt();
    NormalCursorDuringPrompt(const NormalCursorDuringPrompt&) = delete;
    NormalCursorDuringPrompt& operator=(const NormalCursorDuringPrompt&) = delete;

private:
    bool m_pushed = false;
};

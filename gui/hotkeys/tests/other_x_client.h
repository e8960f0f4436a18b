// Another client of the test display, which grabs Ctrl+Alt keys as any program could (kept apart from the
// tests' sources, whose toolkit and database names the X headers' macros would clash with).
#pragma once

namespace Korvel::Testing
{

class COtherXClient
{
public:
    COtherXClient();
    ~COtherXClient();
    COtherXClient(const COtherXClient&) = delete;
    COtherXClient& operator=(const COtherXClient&) = delete;

    // Grabs Ctrl+Alt with the key symbol; false when the server refused (another client holds it).
    bool GrabCtrlAlt(unsigned long keysym);
    void UngrabCtrlAlt(unsigned long keysym);

private:
    void* mDisplay;
};

} // namespace Korvel::Testing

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
    // Takes the primary selection with a window of its own and then never answers a request for it, as a
    // program that hangs does.
    bool OwnPrimaryWithoutAnswering();

private:
    void* mDisplay;
};

} // namespace Korvel::Testing

// The way the host reaches the system clipboard. Every command opens it through a CClipboardSession,
// which closes it again on every way out. The access is the toolkit's clipboard; a test may put another
// in its place (one whose hand-over fails, say) for as long as it lives.
#pragma once

class wxDataFormat;
class wxDataObject;

namespace Korvel
{

class IClipboardAccess
{
public:
    virtual ~IClipboardAccess() = default;
    virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual bool IsSupported(const wxDataFormat& format) = 0;
    // Reads what the clipboard holds into the object: false, the object untouched, when none of its formats
    // is offered with at least one byte; otherwise the object's answer to the bytes.
    virtual bool GetData(wxDataObject& data) = 0;
    // Hands the object over; the clipboard owns it whatever the answer. False when the clipboard did not
    // take it.
    virtual bool SetData(wxDataObject* data) = 0;
    virtual void Clear() = 0;
    // Hands what this program put on the clipboard to the desktop's clipboard keeper, so that it stays
    // after the program ends.
    virtual bool Flush() = 0;
};

// The toolkit's clipboard.
class CSystemClipboard : public IClipboardAccess
{
public:
    bool Open() override;
    void Close() override;
    bool IsSupported(const wxDataFormat& format) override;
    bool GetData(wxDataObject& data) override;
    bool SetData(wxDataObject* data) override;
    void Clear() override;
    bool Flush() override;
};

// The access in use: the toolkit's clipboard unless one was put in its place.
IClipboardAccess& GetClipboardAccess();

// Puts another access in place of the toolkit's clipboard while it lives (not owning it).
class CClipboardAccessOverride
{
public:
    explicit CClipboardAccessOverride(IClipboardAccess& access);
    ~CClipboardAccessOverride();
    CClipboardAccessOverride(const CClipboardAccessOverride&) = delete;
    CClipboardAccessOverride& operator=(const CClipboardAccessOverride&) = delete;

private:
    IClipboardAccess* mPrevious;
};

// The clipboard held open for one command: opened at construction, closed at destruction when the
// opening succeeded.
class CClipboardSession
{
public:
    CClipboardSession();
    ~CClipboardSession();
    CClipboardSession(const CClipboardSession&) = delete;
    CClipboardSession& operator=(const CClipboardSession&) = delete;

    bool IsOpen() const { return mOpen; }
    IClipboardAccess& Access() { return mAccess; }

private:
    IClipboardAccess& mAccess;
    bool mOpen;
};

} // namespace Korvel

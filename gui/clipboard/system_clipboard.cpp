#include "system_clipboard.h"

#include <wx/clipbrd.h>

namespace Korvel
{

namespace
{

IClipboardAccess* gOverride = nullptr;

} // namespace

bool CSystemClipboard::Open()
{
    return wxTheClipboard->Open();
}

void CSystemClipboard::Close()
{
    wxTheClipboard->Close();
}

bool CSystemClipboard::IsSupported(const wxDataFormat& format)
{
    return wxTheClipboard->IsSupported(format);
}

bool CSystemClipboard::GetData(wxDataObject& data)
{
    return wxTheClipboard->GetData(data);
}

bool CSystemClipboard::SetData(wxDataObject* data)
{
    return wxTheClipboard->SetData(data);
}

void CSystemClipboard::Clear()
{
    wxTheClipboard->Clear();
}

bool CSystemClipboard::Flush()
{
    return wxTheClipboard->Flush();
}

IClipboardAccess& GetClipboardAccess()
{
    static CSystemClipboard system;
    return gOverride ? *gOverride : system;
}

CClipboardAccessOverride::CClipboardAccessOverride(IClipboardAccess& access) : mPrevious(gOverride)
{
    gOverride = &access;
}

CClipboardAccessOverride::~CClipboardAccessOverride()
{
    gOverride = mPrevious;
}

CClipboardSession::CClipboardSession() : mAccess(GetClipboardAccess()), mOpen(mAccess.Open()) {}

CClipboardSession::~CClipboardSession()
{
    if (mOpen)
        mAccess.Close();
}

} // namespace Korvel

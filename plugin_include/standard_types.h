// The type ids of the standard module's plug-ins, in the contract because the host knows some of them too
// (references, and the text and web-page types of the clipboard). A data type's id is stored in every item
// of the type and keys its settings ("Plugins/<id>/..."), so none of them may ever change. Ids are
// compared exactly.
#pragma once

namespace Korvel
{

constexpr const wchar_t* kTypePlainText = L"Plain Text|49F238EA-38B0-1744-CD64-1947630FA367";
constexpr const wchar_t* kTypeRtf = L"RTF|1B1E8529-0049-8D23-99EB-DAFFC20225D4";
constexpr const wchar_t* kTypeFile = L"File|E7BCA505-2EDB-59C7-7FD5-5527949EFE30";
constexpr const wchar_t* kTypeFolder = L"Folder|24A1B35E-B391-184F-12C3-FBB2A40B9B37";
constexpr const wchar_t* kTypeHtml = L"HTML|D3DF5CC3-DE40-A5D1-8388-2C2B53C4A341";
constexpr const wchar_t* kTypeReference = L"Reference|29031D30-EF09-04A4-6371-868E9900DD92";
constexpr const wchar_t* kTypeEmail = L"Email message|F85E241C-467B-11E1-9F74-09A14824019B";
constexpr const wchar_t* kTypeImportFiles = L"Import files|D42919FE-5066-14B6-7771-18F4D32D626F";
constexpr const wchar_t* kTypeExportFiles = L"Export to files|836A2BFB-1D04-959D-AA72-24804B047D1B";
// The id says "Korvel" and the display name "Calvanet": the id is stored, the name is only shown.
constexpr const wchar_t* kTypeExportDatabase =
    L"Export to Korvel database|1989B1B0-E00D-61F2-7F69-014A0F15437B";

} // namespace Korvel

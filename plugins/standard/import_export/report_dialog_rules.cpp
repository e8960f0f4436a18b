/*
 * Turns the names of unindexed files into prompt modes, and those modes into the decisions the
 * report dialog needs. CollectPromptModes comes first; ShouldShowReport and ChooseAdvicePanel both
 * work on its result. Nothing is stored here: preferences are asked through a callback, under keys
 * that PromptModeKey builds.
 */
#include "report_dialog_rules.h"

#include <algorithm>

#include "standard_types.h"
#include "text_case.h"

namespace Korvel
{

namespace
{

// Entries must be lower case and without a dot, because they are compared with what LowerExtension
// returns.
const wchar_t* const kOfficeExtensions[] = {L"docx", L"pptx", L"xlsx", L"doc", L"ppt", L"xls", L"pub",
                                            L"odt",  L"vsd",  L"vss",  L"vst", L"vdx", L"vsx", L"vtx"};

} // namespace

std::wstring PromptModeKey(int mode)
{
    const wchar_t* name = L"DontShowReportDefault";
    switch (mode)
    {
    case PROMPT_INDEX_GENERIC:
        name = L"DontShowReport";
        break;
    case PROMPT_INDEX_PDF:
        name = L"DontShowReportPdf";
        break;
    case PROMPT_INDEX_OFFICE:
        name = L"DontShowReportOffice";
        break;
    case PROMPT_INDEX_OFFICE64:
        name = L"DontShowReportOffice64";
        break;
    default:
        break;
    }
    return std::wstring(L"Plugins/") + kTypeImportFiles + L"/" + name;
}

// "Plan.v2.PDF" gives "pdf", "notes." gives an empty text, and a file named just "PDF" gives "pdf"
// and so counts as a PDF.
std::wstring LowerExtension(const std::wstring& fileName)
{
    const size_t dot = fileName.rfind(L'.');
    return ToLowerText(dot == std::wstring::npos ? fileName : fileName.substr(dot + 1));
}

std::vector<int> CollectPromptModes(const std::vector<std::wstring>& notIndexedNames)
{
    std::vector<int> modes;
    for (const std::wstring& name : notIndexedNames)
    {
        const std::wstring extension = LowerExtension(name);
        if (extension == L"pdf")
            modes.push_back(PROMPT_INDEX_PDF);
        else if (std::find(std::begin(kOfficeExtensions), std::end(kOfficeExtensions), extension) !=
                 std::end(kOfficeExtensions))
            modes.push_back(PROMPT_INDEX_OFFICE);
    }
    // "a.pdf" with "b.jpg" gives only the PDF mode; "b.jpg" alone gives the generic one.
    if (!notIndexedNames.empty() && modes.empty())
        modes.push_back(PROMPT_INDEX_GENERIC);
    return modes;
}

bool ShouldShowReport(bool anyFailed, const std::vector<int>& modes,
                      const std::function<bool(int mode)>& turnedOff)
{
    bool show = anyFailed;
    for (int mode : modes)
    {
        if (!turnedOff(mode))
            show = true;
    }
    return show;
}

// Relies on CollectPromptModes adding the generic mode only to an empty list, so it never stands
// beside another.
AdvicePanel ChooseAdvicePanel(const std::vector<int>& modes)
{
    if (modes.size() == 1 && modes[0] == PROMPT_INDEX_GENERIC)
        return AdvicePanel::Generic;
    if (HasMode(modes, PROMPT_INDEX_PDF) || HasMode(modes, PROMPT_INDEX_OFFICE))
        return AdvicePanel::Downloads;
    return AdvicePanel::None;
}

bool HasMode(const std::vector<int>& modes, int mode)
{
    return std::find(modes.begin(), modes.end(), mode) != modes.end();
}

} // namespace Korvel

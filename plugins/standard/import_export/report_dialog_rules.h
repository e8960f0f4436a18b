// The rules of the import report that need no window: which kind of advice (prompt mode) each file
// without full text asks for, the settings key that turns a kind off, whether the report is shown at
// all, and which advice panel it carries.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Korvel
{

enum PromptMode : int
{
    PROMPT_DEFAULT = 0,        // no advice of its own; its key exists for the option page
    PROMPT_INDEX_GENERIC = 1,  // files without full text, the generic reasons
    PROMPT_INDEX_PDF = 2,      // PDF files without full text
    PROMPT_INDEX_OFFICE = 3,   // Office or Open Document files without full text
    PROMPT_INDEX_OFFICE64 = 4, // not produced by the report; its key exists for the option page
};

enum class AdvicePanel
{
    None,      // only failed files: no advice
    Generic,   // the generic reasons
    Downloads, // the download text with a link per kind
};

// The key under the application key that turns the mode's advice off, for the importer's type id.
std::wstring PromptModeKey(int mode);

// The lower-cased text after the last "." of the name; the whole name when it has none.
std::wstring LowerExtension(const std::wstring& fileName);

// The modes of the files without full text, with repeats, in the order of the files; the generic mode
// alone when files were listed and none asked for a mode of its own.
std::vector<int> CollectPromptModes(const std::vector<std::wstring>& notIndexedNames);

// Whether the report is shown: always with a failed file, otherwise when one of the modes is not
// turned off. Every mode is asked in turn, repeats too.
bool ShouldShowReport(bool anyFailed, const std::vector<int>& modes,
                      const std::function<bool(int mode)>& turnedOff);

AdvicePanel ChooseAdvicePanel(const std::vector<int>& modes);

bool HasMode(const std::vector<int>& modes, int mode);

} // namespace Korvel

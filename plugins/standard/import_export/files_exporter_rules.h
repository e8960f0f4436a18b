// The rules of the folder export that need no window: the name of each new disk folder, a free folder
// path among its siblings, the name of an item's children's folder, and the outcome that remembers the
// first failure of an export that goes on past it.
#pragma once

#include <functional>
#include <string>

#include "results.h"

namespace Korvel
{

// The name a new folder gets from a title: its first 35 characters, the characters file systems refuse
// turned into "_", blanks trimmed at both ends; a name of dots only (".", "..") has each dot turned into
// "_", and an empty name becomes "_", so that the folder always lies inside the folder it is made in.
std::wstring ExportFolderName(const std::wstring& desired);

// The first free path for the folder name inside base: the name, then "2_<name>" ... "100_<name>", as
// exported file names are numbered; false when all are taken. The base is used exactly as given: a
// chosen folder whose name ends in a blank is still that folder. taken answers whether a path exists.
bool ChooseExportFolder(const std::wstring& base, const std::wstring& name,
                        const std::function<bool(const std::wstring&)>& taken, std::wstring& path);

// "(" + childrenOf + " '<title>')", the text of an item's children's folder before it is made a name.
std::wstring ChildrenFolderText(const std::wstring& childrenOf, const std::wstring& title);

// The result of an export that goes on after a failure and reports the first one at the end.
class CExportOutcome
{
public:
    void Note(const Result& result)
    {
        if (IsError(result) && !IsError(mFirstFailure))
            mFirstFailure = result;
    }
    const Result& Get() const { return mFirstFailure; }

private:
    Result mFirstFailure;
};

} // namespace Korvel

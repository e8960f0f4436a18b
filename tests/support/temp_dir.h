// A private temporary folder for one test, removed with everything in it when the test ends.
#pragma once

#include <string>

namespace Korvel::Testing
{

class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return mPath; }
    // Path of a file inside the folder.
    std::string File(const std::string& name) const { return mPath + "/" + name; }
    std::wstring WFile(const std::string& name) const;

private:
    std::string mPath;
};

} // namespace Korvel::Testing

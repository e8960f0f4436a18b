// Sets the process locale for one test and restores it afterwards: the back end must give the same
// results whatever locale the program that loads it has chosen.
#pragma once

#include <clocale>
#include <string>

namespace Korvel::Testing
{

class LocaleScope
{
public:
    explicit LocaleScope(const char* name)
    {
        const char* current = std::setlocale(LC_ALL, nullptr);
        mSaved = current ? current : "C";
        std::setlocale(LC_ALL, name);
    }
    ~LocaleScope() { std::setlocale(LC_ALL, mSaved.c_str()); }
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;

private:
    std::string mSaved;
};

} // namespace Korvel::Testing

/*
 * Builds the about box's text as a flat list, one string per row, from facts gathered elsewhere.
 * It uses only standard strings and a translation callback, so it runs without a window.
 */
#include "about_lines.h"

namespace Korvel
{

namespace
{

const wchar_t* FlavorText(int flavor)
{
    switch (flavor)
    {
    case 0:
        return L"[Data type]";
    case 1:
        return L"[Importer]";
    case 2:
        return L"[Exporter]";
    case 3:
        return L"[Extension]";
    default:
        return L"";
    }
}

} // namespace

// Nine rows are fixed, each translator adds one, and each module adds five plus one per plug-in:
// no translators and one module with two plug-ins give 16.
std::vector<std::wstring> AboutLines(const AboutFacts& facts, const AboutTranslate& translate)
{
    const std::wstring indent(6, L' ');
    std::vector<std::wstring> lines;
    lines.push_back(L"Translations by:");
    for (const std::wstring& translator : facts.translators)
        lines.push_back(std::wstring(5, L' ') + translator);
    lines.push_back(L"");
    lines.push_back(L"Database encryption: SQLCipher by Zetetic LLC.");
    lines.push_back(L"");
    lines.push_back(L"storix.dll: " + facts.backendBuildTime);
    lines.push_back(L"korvel.exe: " + facts.programBuildTime);
    lines.push_back(L"");
    lines.push_back(L"***** " + translate(L"Plugin modules") + L": *****");
    lines.push_back(L"");
    for (const AboutModule& module : facts.modules)
    {
        lines.push_back(module.fileName);
        // The text given to translate is the lookup key, trailing blank included; changing either
        // loses the existing translation.
        lines.push_back(indent + translate(L"Build time: ") + module.buildTime);
        lines.push_back(indent + translate(L"Author: ") + module.author);
        lines.push_back(indent + translate(L"Plugins: "));
        for (const auto& [flavor, name] : module.plugins)
        {
            const wchar_t* kind = FlavorText(flavor);
            // Flavour 1 gives twelve blanks, the translated "[Importer]", a blank and the name. An
            // empty kind bypasses translate, as gettext catalogues keep their header under the
            // empty key.
            lines.push_back(std::wstring(12, L' ') + (*kind ? translate(kind) : std::wstring()) + L" " +
                            name);
        }
        lines.push_back(L"");
    }
    return lines;
}

} // namespace Korvel

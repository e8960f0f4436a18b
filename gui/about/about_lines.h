// The credit and build lines of the about box without a window: the translators, the database engine's
// credit, the build times of the back end and the program, and every loaded plug-in module with its
// build time, author and plug-ins.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Korvel
{

struct AboutModule
{
    std::wstring fileName; // with its extension, without its folder
    std::wstring buildTime;
    std::wstring author;
    // Flavour (0 data type, 1 importer, 2 exporter, 3 extension) and display name, in the module's order.
    std::vector<std::pair<int, std::wstring>> plugins;
};

struct AboutFacts
{
    std::vector<std::wstring> translators;
    std::wstring backendBuildTime;
    std::wstring programBuildTime;
    // In the plug-in manager's order.
    std::vector<AboutModule> modules;
};

// Translates an English text of the host's catalog.
using AboutTranslate = std::function<std::wstring(const wchar_t* english)>;

// The lines of the about box's list, in order; a module's lines end with an empty one.
std::vector<std::wstring> AboutLines(const AboutFacts& facts, const AboutTranslate& translate);

} // namespace Korvel

// What the import tests check on a saved page: every object reference of the page and of its saved style
// sheets, and whether each names a file of the folder.
#pragma once

#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <wx/string.h>

#include "css_tokens.h"
#include "html_dom.h"
#include "page_loading.h"

namespace Korvel::Testing
{

inline std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

inline void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

inline std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str()))
    {
        while (const dirent* entry = ::readdir(dir))
        {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

inline void CssReferencesOf(const std::string& css, std::vector<std::string>& out)
{
    for (const HtmlDom::CssReference& reference : HtmlDom::FindCssReferences(css))
        out.push_back(reference.value);
}

// The object references of a saved page: images, scripts, linked sheets, the imports and url() values
// of style blocks and inline styles, and those of every saved sheet the page links.
inline std::vector<std::string> ObjectReferences(const std::string& folder, const std::string& pageFile)
{
    std::vector<std::string> references;
    const std::string page = ReadFileBytes(folder + "/" + pageFile);
    const auto document = HtmlDom::Document::Parse(page.data(), page.size());
    if (!document)
        return references;
    std::vector<std::string> sheets;
    for (const HtmlDom::Element& element : document->All())
    {
        std::string value;
        const std::string tag = element.TagName();
        if ((tag == "img" || tag == "script") && element.GetAttribute("src", value))
            references.push_back(value);
        if (tag == "link" && element.GetAttribute("href", value))
        {
            references.push_back(value);
            sheets.push_back(value);
        }
        if (tag == "style")
            CssReferencesOf(element.InnerHtml(), references);
        if (element.GetAttribute("style", value))
            CssReferencesOf(value, references);
    }
    // Imports of saved sheets, followed through.
    for (size_t i = 0; i < sheets.size(); ++i)
    {
        wxString decoded;
        WxUrlDecode(wxString::FromUTF8(sheets[i]), decoded);
        const std::string css = ReadFileBytes(folder + "/" + std::string(decoded.utf8_str()));
        for (const HtmlDom::CssReference& reference : HtmlDom::FindCssReferences(css))
        {
            references.push_back(reference.value);
            if (reference.kind == HtmlDom::CssReference::Import &&
                std::find(sheets.begin(), sheets.end(), reference.value) == sheets.end())
                sheets.push_back(reference.value);
        }
    }
    return references;
}

// The references that do not name a file at the top of the folder (percent-decoded as a browser does).
inline std::vector<std::string> ReferencesWithoutFile(const std::string& folder, const std::string& pageFile,
                                                      const std::vector<std::string>& allowed = {})
{
    std::vector<std::string> missing;
    for (const std::string& reference : ObjectReferences(folder, pageFile))
    {
        if (std::find(allowed.begin(), allowed.end(), reference) != allowed.end())
            continue;
        wxString decoded;
        WxUrlDecode(wxString::FromUTF8(reference), decoded);
        const std::string name(decoded.utf8_str());
        struct stat st;
        if (name.find('/') != std::string::npos || ::stat((folder + "/" + name).c_str(), &st) != 0 ||
            !S_ISREG(st.st_mode))
            missing.push_back(reference);
    }
    return missing;
}

} // namespace Korvel::Testing

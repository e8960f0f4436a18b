// HTML, OpenDocument and Office Open XML: the markup is parsed by libxml2 (no network, no entity
// expansion, no external subset), its text nodes are read in document order with a break after the
// elements that end a paragraph, a cell or a line. The containers are read by minizip from memory.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <unzip.h>

#include "block_tags.h"
#include "text_filter.h"
#include "utf.h"
#include "zip_memory.h"

namespace Korvel::TextFilter
{

namespace
{

// Collects text and hands it on in chunks.
class ChunkWriter
{
public:
    explicit ChunkWriter(const ChunkSink& sink) : mSink(sink) {}
    ~ChunkWriter() { Flush(); }

    void Append(const xmlChar* utf8)
    {
        if (!utf8)
            return;
        const char* text = reinterpret_cast<const char*>(utf8);
        mText += Utf8ToWide(text, std::strlen(text));
        while (mText.size() >= kChunkUnits)
        {
            mSink(mText.substr(0, kChunkUnits));
            mText.erase(0, kChunkUnits);
        }
    }
    void Break(wchar_t c)
    {
        if (!mText.empty() && mText.back() != L'\n' && mText.back() != c)
            mText += c;
    }
    void Flush()
    {
        if (!mText.empty())
            mSink(mText);
        mText.clear();
    }

private:
    const ChunkSink& mSink;
    std::wstring mText;
};

bool NameIn(const xmlNode* node, std::initializer_list<const char*> names)
{
    const char* name = reinterpret_cast<const char*>(node->name);
    for (const char* candidate : names)
    {
        if (xmlStrcasecmp(node->name, reinterpret_cast<const xmlChar*>(candidate)) == 0)
            return true;
    }
    (void)name;
    return false;
}

std::string LowerName(const xmlNode* node)
{
    std::string name = node->name ? reinterpret_cast<const char*>(node->name) : "";
    for (char& c : name)
    {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
}

enum class Markup
{
    Html,
    Office,
};

// The break that follows an element, 0 for none.
wchar_t BreakAfter(const xmlNode* node, Markup markup)
{
    if (markup == Markup::Html)
    {
        if (NameIn(node, {"td", "th"}))
            return L'\t';
        // Blocks end a line, and so do a line break and the title.
        if (NameIn(node, {"br", "title"}) || HtmlDom::IsBlockTagName(LowerName(node)))
            return L'\n';
        return 0;
    }
    if (NameIn(node, {"tab", "tc", "table-cell"}))
        return L'\t';
    if (NameIn(node, {"p", "h", "br", "cr", "line-break", "si", "tr", "table-row"}))
        return L'\n';
    if (NameIn(node, {"s"}))
        return L' ';
    return 0;
}

bool SkipsContent(const xmlNode* node, Markup markup)
{
    if (markup == Markup::Html)
        return NameIn(node, {"script", "style", "noscript", "template"});
    // Deleted revisions and the instruction parts of fields are no part of the text.
    return NameIn(node, {"delText", "instrText"});
}

// The document order without recursion: down to children, then along, then back up.
void CollectText(const xmlNode* root, Markup markup, ChunkWriter& writer)
{
    const xmlNode* node = root;
    while (node)
    {
        bool descend = false;
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE)
            writer.Append(node->content);
        else if (node->type == XML_ELEMENT_NODE && !SkipsContent(node, markup))
            descend = node->children != nullptr;
        if (descend)
        {
            node = node->children;
            continue;
        }
        // Leaving node (and each parent whose last child it was).
        while (node)
        {
            if (node->type == XML_ELEMENT_NODE)
            {
                if (const wchar_t c = BreakAfter(node, markup))
                    writer.Break(c);
            }
            if (node == root)
                return;
            if (node->next)
            {
                node = node->next;
                break;
            }
            node = node->parent;
        }
    }
}

constexpr int kXmlOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA;

bool ParseOfficeXml(const std::string& bytes, ChunkWriter& writer)
{
    xmlDoc* doc =
        xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "entry.xml", nullptr, kXmlOptions);
    if (!doc)
        return false;
    if (const xmlNode* root = xmlDocGetRootElement(doc))
        CollectText(root, Markup::Office, writer);
    xmlFreeDoc(doc);
    return true;
}

class ZipReader
{
public:
    ZipReader(const char* bytes, size_t size) : mFile{bytes, size, 0} { mZip = OpenZipInMemory(mFile); }
    ~ZipReader()
    {
        if (mZip)
            unzClose(mZip);
    }
    bool IsOpen() const { return mZip != nullptr; }

    // The names of the entries, in the order of the central directory.
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (int status = unzGoToFirstFile(mZip); status == UNZ_OK; status = unzGoToNextFile(mZip))
        {
            char name[512];
            unz_file_info64 info;
            if (unzGetCurrentFileInfo64(mZip, &info, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK)
                names.emplace_back(name);
            if (names.size() > 100000)
                break;
        }
        return names;
    }

    // The inflated bytes of the entry, at most kMaxEntryBytes; false when it is missing or unreadable.
    bool Read(const std::string& name, std::string& bytes)
    {
        bytes.clear();
        if (unzLocateFile(mZip, name.c_str(), 1) != UNZ_OK || unzOpenCurrentFile(mZip) != UNZ_OK)
            return false;
        char buffer[65536];
        int got;
        while ((got = unzReadCurrentFile(mZip, buffer, sizeof buffer)) > 0)
        {
            bytes.append(buffer, static_cast<size_t>(got));
            if (bytes.size() >= kMaxEntryBytes)
                break;
        }
        unzCloseCurrentFile(mZip);
        return got >= 0 || bytes.size() >= kMaxEntryBytes;
    }

private:
    ZipMemoryFile mFile;
    unzFile mZip = nullptr;
};

// The entries of the container that hold its text, and the text of each.
FilterResult ExtractContainer(const char* bytes, size_t size, const ChunkSink& sink,
                              std::vector<std::string> (*textEntries)(const std::vector<std::string>&))
{
    ZipReader zip(bytes, size);
    if (!zip.IsOpen())
        return FILTER_INIT_FAILED;
    const std::vector<std::string> entries = textEntries(zip.Names());
    if (entries.empty())
        return FILTER_INIT_FAILED;
    ChunkWriter writer(sink);
    std::string xml;
    bool anyRead = false;
    for (const std::string& entry : entries)
    {
        if (zip.Read(entry, xml) && ParseOfficeXml(xml, writer))
            anyRead = true;
        writer.Break(L'\n');
    }
    return anyRead ? FILTER_OK : FILTER_INIT_FAILED;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}
bool EndsWith(const std::string& text, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

std::vector<std::string> OpenDocumentEntries(const std::vector<std::string>& names)
{
    for (const std::string& name : names)
    {
        if (name == "content.xml")
            return {name};
    }
    return {};
}

// The main document, or the slides in their numbered order (a workbook is read by its cells).
std::vector<std::string> OfficeOpenXmlEntries(const std::vector<std::string>& names)
{
    std::vector<std::string> entries;
    std::vector<std::pair<long, std::string>> slides;
    for (const std::string& name : names)
    {
        if (name == "word/document.xml")
            entries.push_back(name);
        else if (StartsWith(name, "ppt/slides/slide") && EndsWith(name, ".xml"))
            slides.emplace_back(std::strtol(name.c_str() + 16, nullptr, 10), name);
    }
    std::sort(slides.begin(), slides.end());
    for (auto& slide : slides)
        entries.push_back(slide.second);
    return entries;
}

// The elements named name among the children of node.
std::vector<const xmlNode*> ChildrenNamed(const xmlNode* node, const char* name)
{
    std::vector<const xmlNode*> found;
    for (const xmlNode* child = node ? node->children : nullptr; child; child = child->next)
    {
        if (child->type == XML_ELEMENT_NODE && NameIn(child, {name}))
            found.push_back(child);
    }
    return found;
}

// The text of the text nodes right under node (a workbook's <t> and <v>).
std::string OwnText(const xmlNode* node)
{
    std::string text;
    for (const xmlNode* child = node->children; child; child = child->next)
    {
        if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) && child->content)
            text += reinterpret_cast<const char*>(child->content);
    }
    return text;
}

// A workbook's text item (<si>, or a cell's <is>): its plain text or its runs' texts, without the phonetic
// readings that some languages add to it.
std::string ItemText(const xmlNode* item)
{
    std::string text;
    for (const xmlNode* child = item->children; child; child = child->next)
    {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (NameIn(child, {"t"}))
            text += OwnText(child);
        else if (NameIn(child, {"r"}))
            for (const xmlNode* t : ChildrenNamed(child, "t"))
                text += OwnText(t);
    }
    return text;
}

xmlDoc* ReadOfficeXml(const std::string& bytes)
{
    return xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "entry.xml", nullptr, kXmlOptions);
}

// A workbook: the cells of its sheets in the sheets' order, row by row, each cell's text followed by a tab
// and each row by a line end; a cell of a shared text shows that text where it stands, a number its value,
// and a formula only its result. Without sheets, the shared texts, one a line.
FilterResult ExtractWorkbook(ZipReader& zip, const std::vector<std::string>& names, ChunkWriter& writer)
{
    std::vector<std::string> shared;
    std::string xml;
    bool anyRead = false;
    if (zip.Read("xl/sharedStrings.xml", xml))
    {
        if (xmlDoc* doc = ReadOfficeXml(xml))
        {
            anyRead = true;
            for (const xmlNode* si : ChildrenNamed(xmlDocGetRootElement(doc), "si"))
                shared.push_back(ItemText(si));
            xmlFreeDoc(doc);
        }
    }
    std::vector<std::pair<long, std::string>> sheets;
    for (const std::string& name : names)
    {
        if (StartsWith(name, "xl/worksheets/sheet") && EndsWith(name, ".xml"))
            sheets.emplace_back(std::strtol(name.c_str() + 19, nullptr, 10), name);
    }
    std::sort(sheets.begin(), sheets.end());
    if (sheets.empty())
    {
        for (const std::string& text : shared)
        {
            writer.Append(reinterpret_cast<const xmlChar*>(text.c_str()));
            writer.Break(L'\n');
        }
        return anyRead ? FILTER_OK : FILTER_INIT_FAILED;
    }
    for (const auto& sheet : sheets)
    {
        if (!zip.Read(sheet.second, xml))
            continue;
        xmlDoc* doc = ReadOfficeXml(xml);
        if (!doc)
            continue;
        anyRead = true;
        for (const xmlNode* data : ChildrenNamed(xmlDocGetRootElement(doc), "sheetData"))
            for (const xmlNode* row : ChildrenNamed(data, "row"))
            {
                for (const xmlNode* cell : ChildrenNamed(row, "c"))
                {
                    xmlChar* type = xmlGetProp(cell, reinterpret_cast<const xmlChar*>("t"));
                    const std::string kind = type ? reinterpret_cast<const char*>(type) : "";
                    xmlFree(type);
                    std::string text;
                    if (kind == "inlineStr")
                    {
                        for (const xmlNode* item : ChildrenNamed(cell, "is"))
                            text += ItemText(item);
                    }
                    else
                    {
                        for (const xmlNode* value : ChildrenNamed(cell, "v"))
                            text += OwnText(value);
                        if (kind == "s")
                        {
                            char* end = nullptr;
                            const unsigned long index = std::strtoul(text.c_str(), &end, 10);
                            const bool valid = !text.empty() && end && *end == '\0' && index < shared.size();
                            text = valid ? shared[index] : std::string();
                        }
                    }
                    writer.Append(reinterpret_cast<const xmlChar*>(text.c_str()));
                    writer.Break(L'\t');
                }
                writer.Break(L'\n');
            }
        xmlFreeDoc(doc);
        writer.Break(L'\n');
    }
    return anyRead ? FILTER_OK : FILTER_INIT_FAILED;
}

bool IsWorkbook(const std::vector<std::string>& names)
{
    for (const std::string& name : names)
    {
        if (name == "xl/sharedStrings.xml" || StartsWith(name, "xl/worksheets/"))
            return true;
    }
    return false;
}

} // namespace

FilterResult ExtractHtml(const char* bytes, size_t size, const ChunkSink& sink)
{
    if (size > static_cast<size_t>(INT32_MAX))
        return FILTER_INIT_FAILED;
    htmlDocPtr doc =
        htmlReadMemory(bytes, static_cast<int>(size), "page.html", nullptr,
                       HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    if (!doc)
        return size == 0 ? FILTER_OK : FILTER_INIT_FAILED;
    {
        ChunkWriter writer(sink);
        if (const xmlNode* root = xmlDocGetRootElement(doc))
            CollectText(root, Markup::Html, writer);
    }
    xmlFreeDoc(doc);
    return FILTER_OK;
}

FilterResult ExtractOpenDocument(const char* bytes, size_t size, const ChunkSink& sink)
{
    return ExtractContainer(bytes, size, sink, &OpenDocumentEntries);
}

FilterResult ExtractOfficeOpenXml(const char* bytes, size_t size, const ChunkSink& sink)
{
    {
        ZipReader zip(bytes, size);
        if (!zip.IsOpen())
            return FILTER_INIT_FAILED;
        const std::vector<std::string> names = zip.Names();
        if (IsWorkbook(names))
        {
            ChunkWriter writer(sink);
            return ExtractWorkbook(zip, names, writer);
        }
    }
    return ExtractContainer(bytes, size, sink, &OfficeOpenXmlEntries);
}

} // namespace Korvel::TextFilter

#include "email_html_unpack.h"

#include <cctype>
#include <fstream>
#include <map>

#include "css_tokens.h"
#include "html_dom.h"

namespace Korvel
{
namespace
{

const char kUtf8Bom[] = "\xEF\xBB\xBF";

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// "%3C" and the like in a cid: address stand for the characters of the Content-ID.
std::string PercentDecoded(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2])))
        {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        }
        else
            out += text[i];
    }
    return out;
}

std::string Extension(const std::string& type)
{
    static const std::map<std::string, std::string> known = {
        {"image/png", "png"},  {"image/jpeg", "jpg"},   {"image/jpg", "jpg"},       {"image/gif", "gif"},
        {"image/bmp", "bmp"},  {"image/webp", "webp"},  {"image/svg+xml", "svg"},   {"text/css", "css"},
        {"text/html", "html"}, {"text/plain", "txt"},   {"image/x-icon", "ico"},    {"image/tiff", "tif"},
        {"font/woff", "woff"}, {"font/woff2", "woff2"}, {"application/pdf", "pdf"},
    };
    const auto at = known.find(type);
    return at == known.end() ? "bin" : at->second;
}

bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

class References
{
public:
    void Add(const Mime::CMimeMessage::RelatedPart& part, const std::string& file)
    {
        if (!part.mContentId.empty())
            mById.emplace(part.mContentId, file);
        if (!part.mContentLocation.empty())
            mByLocation.emplace(part.mContentLocation, file);
    }

    // The written file that the reference names; empty when it names none.
    std::string FileFor(const std::string& reference) const
    {
        const std::string value = Trim(reference);
        if (Lower(value.substr(0, 4)) == "cid:")
        {
            const auto at = mById.find(PercentDecoded(value.substr(4)));
            return at == mById.end() ? std::string() : at->second;
        }
        const auto at = mByLocation.find(value);
        return at == mByLocation.end() ? std::string() : at->second;
    }

    std::string RewriteCss(const std::string& css) const
    {
        const std::vector<HtmlDom::CssReference> references = HtmlDom::FindCssReferences(css);
        std::vector<std::string> values;
        bool changed = false;
        for (const HtmlDom::CssReference& reference : references)
        {
            const std::string file = FileFor(reference.value);
            changed = changed || !file.empty();
            values.push_back(file.empty() ? reference.value : file);
        }
        return changed ? HtmlDom::ReplaceCssReferences(css, references, values) : css;
    }

    bool Empty() const { return mById.empty() && mByLocation.empty(); }

private:
    std::map<std::string, std::string> mById;
    std::map<std::string, std::string> mByLocation;
};

std::string Escaped(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
    {
        switch (c)
        {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// What an HTML part puts into a page of several parts: its style sheets and the content of its body.
std::string HtmlPartContent(const std::string& html)
{
    const std::shared_ptr<HtmlDom::Document> document = HtmlDom::Document::Parse(html.data(), html.size());
    if (!document)
        return html;
    std::string content;
    for (const HtmlDom::Element& style : document->ElementsByTagName("style"))
        content += style.OuterHtml();
    const HtmlDom::Element body = document->Body();
    return body ? content + body.InnerHtml() : html;
}

// The page of the parts the message shows: its HTML part as it is when that is the only one, else every
// shown part in order as a mail reader shows them, HTML parts with their content, plain-text ones
// preformatted.
std::string ShownPage(const Mime::CMimeMessage& message)
{
    const std::vector<Mime::CMimeMessage::Body> bodies = message.ShownBodies();
    if (bodies.empty())
        return message.HtmlBody();
    if (bodies.size() == 1 && bodies[0].mHtml)
        return bodies[0].mText;
    std::string page = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>";
    for (const Mime::CMimeMessage::Body& body : bodies)
    {
        if (body.mHtml)
            page += "<div>" + HtmlPartContent(body.mText) + "</div>";
        else
            page += "<pre style=\"white-space: pre-wrap\">" + Escaped(body.mText) + "</pre>";
    }
    return page + "</body></html>";
}

} // namespace

std::string UnpackHtmlMessage(const Mime::CMimeMessage& message, const std::string& folder)
{
    if (!message.HasHtmlBody())
        return std::string();
    References references;
    int number = 0;
    for (const Mime::CMimeMessage::RelatedPart& part : message.RelatedParts())
    {
        const std::string file = "part" + std::to_string(++number) + "." + Extension(part.mContentType);
        if (!WriteFile(folder + "/" + file, part.mBytes))
            return std::string();
        references.Add(part, file);
    }

    // The body is UTF-8 whatever charset its own meta element names: the mark at the start says so to the
    // parser and, in the written page, to the browser.
    const std::string body = kUtf8Bom + ShownPage(message);
    std::string page = body;
    if (!references.Empty())
    {
        if (std::shared_ptr<HtmlDom::Document> document = HtmlDom::Document::Parse(body.data(), body.size()))
        {
            static const char* const kAttributes[] = {"src",    "href", "background",
                                                      "lowsrc", "data", "poster"};
            for (const HtmlDom::Element& element : document->All())
            {
                std::string value;
                for (const char* name : kAttributes)
                {
                    if (!element.GetAttribute(name, value))
                        continue;
                    const std::string file = references.FileFor(value);
                    if (!file.empty())
                        element.SetAttribute(name, file);
                }
                if (element.GetAttribute("style", value))
                {
                    const std::string rewritten = references.RewriteCss(value);
                    if (rewritten != value)
                        element.SetAttribute("style", rewritten);
                }
            }
            page = kUtf8Bom + document->Serialize();
        }
    }
    const std::string path = folder + "/index.html";
    return WriteFile(path, page) ? path : std::string();
}

} // namespace Korvel

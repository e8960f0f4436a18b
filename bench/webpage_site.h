// The real-shaped page that the web-page benchmarks serve from 127.0.0.1: text with pictures, scripts and
// three style sheets, one of which pulls in another with @import, the sheets naming pictures and fonts
// with url().
#pragma once

#include <string>
#include <vector>

#include "loopback_server.h"

namespace Korvel
{

// The site: /doc/page.html and its objects, `objects` of them in all.
inline size_t MakeSite(Testing::LoopbackHttpServer& server, size_t objects)
{
    using Answer = Testing::LoopbackHttpServer::Answer;
    auto set = [&server](const std::string& path, const std::string& body, const char* type)
    {
        Answer answer(200, body);
        answer.contentType = type;
        server.Set(path, answer);
    };
    const size_t sheets = 3, scripts = 3, fonts = 2;
    // Three sheets, three scripts, two fonts and the page make nine fixed objects, and pictures
    // fill the rest: 40 objects give 31 pictures. The comparison comes before the subtraction
    // because size_t would wrap below zero. A small count still gets one picture, which also keeps
    // the modulo in the page's loop from dividing by zero.
    const size_t pictures = objects > sheets + scripts + fonts + 1 ? objects - sheets - scripts - fonts - 1 : 1;
    std::vector<std::string> names;
    for (size_t i = 0; i < pictures; ++i)
    {
        // The bodies differ in length: p0 is 1500 bytes of 'a' and p27 is 4119 bytes of 'b', the
        // letters starting again after 26 pictures. They carry the image type but are not real PNG
        // data.
        const std::string path = "/static/img/p" + std::to_string(i) + ".png";
        set(path, std::string(1500 + 97 * i, static_cast<char>('a' + i % 26)), "image/png");
        names.push_back(path);
    }
    for (size_t i = 0; i < fonts; ++i)
        set("/static/fonts/f" + std::to_string(i) + ".woff", std::string(20000, 'f'), "font/woff");
    std::string rules;
    for (size_t i = 0; i < 300; ++i)
        rules += ".r" + std::to_string(i) + " { margin: 0 " + std::to_string(i % 7) + "px; color: #345 }\n";
    // The first sheet imports the second; the second and third name pictures and fonts.
    set("/static/css/base.css", "@import url(\"theme.css\");\n" + rules, "text/css");
    // A relative address resolves against the sheet, not the page, so ../fonts/f0.woff in
    // /static/css/theme.css leads to /static/fonts/f0.woff. One url() is bare and the other
    // single-quoted; extra.css below uses double quotes.
    std::string theme = "@font-face { font-family: a; src: url(../fonts/f0.woff) }\n"
                        "@font-face { font-family: b; src: url('../fonts/f1.woff') }\n" + rules;
    for (size_t i = 0; i < pictures; i += 3)
        theme += ".i" + std::to_string(i) + " { background: url(../img/p" + std::to_string(i) + ".png) }\n";
    set("/static/css/theme.css", theme, "text/css");
    std::string extra = rules;
    // Starting at 1 where theme.css starts at 0 keeps the two sheets' pictures apart: this one
    // names p1, p4, p7 and so on, the other p0, p3, p6.
    for (size_t i = 1; i < pictures; i += 3)
        extra += ".j" + std::to_string(i) + " { background-image: url(\"/static/img/p" + std::to_string(i) +
                 ".png\") }\n";
    set("/static/css/extra.css", extra, "text/css");
    for (size_t i = 0; i < scripts; ++i)
        set("/static/js/s" + std::to_string(i) + ".js", "var x" + std::to_string(i) + " = 1;\n" +
                std::string(8000, ' '), "application/javascript");

    std::string page = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Bench document page</title>"
                       "<link rel=\"stylesheet\" href=\"../static/css/base.css\">"
                       "<link rel=\"stylesheet\" href=\"/static/css/extra.css\">";
    for (size_t i = 0; i < scripts; ++i)
        page += "<script src=\"../static/js/s" + std::to_string(i) + ".js\"></script>";
    page += "</head><body><div class=\"body\">";
    for (size_t i = 0; i < 400; ++i)
    {
        page += "<p class=\"r" + std::to_string(i % 300) + "\">Paragraph " + std::to_string(i) +
                " of the document, with <a href=\"other.html#s" + std::to_string(i) + "\">a link</a> and "
                "<code>code</code> words.</p>\n";
        // Every fifth paragraph adds an image, 80 in all. With 31 pictures the index runs through
        // p0 to p30 twice and then p0 to p17, so the same address is met repeatedly.
        if (i % 5 == 0)
            page += "<img src=\"../static/img/p" + std::to_string((i / 5) % pictures) + ".png\" alt=\"x\">";
    }
    page += "<div style=\"background: url(../static/img/p0.png)\">end</div></div>"
            "<style>.k { background: url(../static/img/p1.png) }</style></body></html>\n";
    set("/doc/page.html", page, "text/html");
    return objects;
}

} // namespace Korvel

// webpage_import_bench: the two costs of importing a web page.
//
// 1. Rewriting: a local page of 10,000 elements and 500 style rules (half of them in a linked sheet
//    with an @import, half in a style block; 1,000 inline styles; 200 pictures named again and again)
//    made self-contained by the page rewriter, beside libxml2's parse and serialize of the same page
//    alone, with MB/s of each and the ratio.
// 2. Packing: ImportFolder of a page folder of about 50 MB into an item of a temporary database, with
//    its time and the peak memory next to the archive's size.
//
// Usage: webpage_import_bench [--elements 10000] [--rules 500] [--megabytes 50] [--runs 3]. The best
// run is reported. Needs about three times the folder's size of temporary disk under $TMPDIR (else /tmp).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include <ftw.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "html_document.h"
#include "html_dom.h"
#include "html_rewriter.h"
#include "i_application.h"
#include "i_init_structs.h"
#include "standard_types.h"
#include "storix/db_backend.h"

using namespace Korvel;

namespace
{

using Clock = std::chrono::steady_clock;

class CBenchApplication : public IApplication
{
public:
    explicit CBenchApplication(IDbBackend* db) : mDb(db) {}
    IDbBackend* GetDbBackend() override { return mDb; }
    ISettings* GetSettings() override { return nullptr; }
    IPluginManager* GetPluginManager() override { return nullptr; }
    Result JumpToItem(uint32_t) override { return Result(RESULT_OK); }
    Result ShowItemSelector(uint32_t*) override { return Result(RESULT_OK); }
    IDbBackend* mDb;
};

int RemoveOne(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

void RemoveTree(const std::string& path)
{
    ::nftw(path.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
}

void Write(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

double Seconds(const Clock::time_point& start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::string Rules(size_t count, size_t pictures)
{
    std::string css;
    for (size_t i = 0; i < count; ++i)
        css += ".r" + std::to_string(i) + " { color: #123; background-image: url(../images/p" +
               std::to_string(i % pictures) + ".png); margin: 0 }\n";
    return css;
}

// The page of about `elements` elements in the folder "pages" of site, its objects beside it.
void MakeSite(const std::string& site, size_t elements, size_t rules)
{
    const size_t pictures = 200;
    for (const char* folder : {"", "/pages", "/images", "/css"})
        ::mkdir((site + folder).c_str(), 0700);
    for (size_t i = 0; i < pictures; ++i)
        Write(site + "/images/p" + std::to_string(i) + ".png", std::string(2048, static_cast<char>(i)));
    Write(site + "/css/main.css", "@import url(more.css);\n" + Rules(rules / 4, pictures));
    Write(site + "/css/more.css", Rules(rules / 4, pictures));
    std::string page =
        "<html><head><title>Bench page</title><link rel=\"stylesheet\" href=\"../css/main.css\">"
        "<style>" +
        Rules(rules - rules / 2, pictures) + "</style></head><body>\n";
    // Elements in groups of ten: a block, a paragraph of words, a picture, an inline style, and others.
    for (size_t i = 0; i + 10 <= elements; i += 10)
    {
        const std::string n = std::to_string(i);
        page += "<div class=\"r" + std::to_string(i % rules) + "\"><p>Words of paragraph " + n +
                " with <b>bold</b> and <i>italic</i> text <a href=\"#a" + n +
                "\">link</a></p>"
                "<img src=\"../images/p" +
                std::to_string(i % pictures) +
                ".png\" alt=\"p\">"
                "<span style=\"background: url(../images/p" +
                std::to_string((i + 7) % pictures) +
                ".png)\">s</span><ul><li>one</li></ul><em>e</em></div>\n";
    }
    page += "</body></html>\n";
    Write(site + "/pages/page.html", page);
}

} // namespace

int main(int argc, char** argv)
{
    size_t elements = 10000, rules = 500, megabytes = 50;
    int runs = 3;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (!std::strcmp(argv[i], "--elements"))
            elements = std::strtoul(argv[i + 1], nullptr, 10);
        else if (!std::strcmp(argv[i], "--rules"))
            rules = std::max<size_t>(4, std::strtoul(argv[i + 1], nullptr, 10));
        else if (!std::strcmp(argv[i], "--megabytes"))
            megabytes = std::strtoul(argv[i + 1], nullptr, 10);
        else if (!std::strcmp(argv[i], "--runs"))
            runs = std::max(1, std::atoi(argv[i + 1]));
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/webpage_import_bench.XXXXXX";
    if (!::mkdtemp(base.data()))
        return 1;
    setenv("TMPDIR", base.c_str(), 1);

    // 1. Rewriting beside parse and serialize.
    const std::string site = base + "/site";
    MakeSite(site, elements, rules);
    std::string page;
    {
        std::ifstream in(site + "/pages/page.html", std::ios::binary);
        page.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const double pageMb = double(page.size()) / (1024 * 1024);
    size_t counted = 0;
    if (auto document = HtmlDom::Document::Parse(page.data(), page.size()))
        counted = document->All().size();
    std::printf("page: %zu elements, %zu rules, %.2f MB\n", counted, rules, pageMb);
    double bestRewrite = 1e9, bestParse = 1e9;
    size_t saved = 0;
    for (int run = 0; run < runs; ++run)
    {
        const std::string dest = base + "/rewritten";
        ::mkdir(dest.c_str(), 0700);
        wxString text;
        auto start = Clock::now();
        {
            CHtmlRewriter rewriter(nullptr, wxString::FromUTF8(site + "/pages/page.html"),
                                   wxString::FromUTF8(dest), nullptr, &text);
            // The site's folder, as when the whole site is imported: the page takes files from beside it.
            rewriter.SetLocalScope(wxString::FromUTF8(site), false);
            if (IsError(rewriter.Go()) || !rewriter.GetFailedObjects().empty())
            {
                std::fprintf(stderr, "rewriting failed\n");
                return 1;
            }
            saved = rewriter.GetMirrorMap().size();
            bestRewrite = std::min(bestRewrite, Seconds(start));
        }
        start = Clock::now();
        auto document = HtmlDom::Document::Parse(page.data(), page.size());
        const std::string serialized = document ? document->Serialize() : std::string();
        bestParse = std::min(bestParse, Seconds(start));
        if (serialized.empty())
            return 1;
    }
    std::printf("rewrite (%zu objects copied)  %7.3f s  %7.1f MB/s\n", saved, bestRewrite,
                pageMb / bestRewrite);
    std::printf("libxml2 parse + serialize     %7.3f s  %7.1f MB/s\n", bestParse, pageMb / bestParse);
    std::printf("ratio (rewrite / parse+serialize): %.2f\n", bestRewrite / bestParse);
    RemoveTree(site);

    // 2. ImportFolder of a folder of about `megabytes`.
    const std::string folder = base + "/page";
    ::mkdir(folder.c_str(), 0700);
    std::mt19937 random(7);
    const size_t objectSize = 200 * 1024;
    const size_t objects = megabytes * 1024 * 1024 / objectSize;
    Write(folder + "/index.html", "<html><body><p>page</p></body></html>");
    for (size_t i = 0; i < objects; ++i)
    {
        std::string bytes;
        while (bytes.size() < objectSize)
        {
            if (random() % 2)
                for (int k = 0; k < 256; ++k)
                    bytes.push_back(static_cast<char>(random()));
            else
                for (int k = 0; k < 40; ++k)
                    bytes += "image style ";
        }
        bytes.resize(objectSize);
        Write(folder + "/" + std::to_string(i) + "_object.png", bytes);
    }
    const long peakBefore = PeakKilobytes();
    long peakAfter = 0;
    double bestImport = 1e9;
    int32_t blobBytes = 0;
    for (int run = 0; run < runs; ++run)
    {
        CDbBackend db;
        const std::string database = base + "/bench" + std::to_string(run) + ".kvd";
        if (IsError(db.OpenDatabase(std::wstring(database.begin(), database.end()), L"")))
            return 1;
        Item item;
        item.KeyText_() = L"page";
        item.DataType_() = kTypeHtml;
        db.AddItem(item);
        CBenchApplication application(&db);
        DocumentInitStruct init;
        init.mApplication = &application;
        init.mItemId = item.ItemId_();
        {
            CHtmlDocument document(&init);
            document.mTitle = L"page";
            const auto start = Clock::now();
            if (IsError(document.ImportFolder(wxString::FromUTF8(folder))))
            {
                std::fprintf(stderr, "ImportFolder failed\n");
                return 1;
            }
            bestImport = std::min(bestImport, Seconds(start));
            peakAfter = PeakKilobytes();
        }
        Item stored;
        db.ReadItem(item.ItemId_(), stored, 0x40);
        blobBytes = stored.Data_().GetLength();
        db.CloseDatabase();
        ::unlink(database.c_str());
    }
    const double folderMb = double(objects * objectSize) / (1024 * 1024);
    std::printf("ImportFolder %.1f MB (%zu files)  %7.3f s  %7.1f MB/s\n", folderMb, objects + 1, bestImport,
                folderMb / bestImport);
    std::printf("peak memory: %ld KB before, %ld KB after (the stored blob is %d KB)\n", peakBefore,
                peakAfter, blobBytes / 1024);
    RemoveTree(base);
    return 0;
}

// Builds the help database from its text source at build time: make_help_db <help.txt> <help.kvd>.
// Each "#" heading of the source becomes a folder item at the depth of its "#" count, its description the
// lines up to the next heading; the database is made by the back end, so it is a real one. Folders, because
// the standard module shows a folder's description in its view and every help item may have children. An
// existing target is replaced. Exit status 0 on success, 1 with a message on standard error otherwise.
#include <cstdio>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "storix/db_backend.h"
#include "utf.h"

namespace
{

using Korvel::CDbBackend;
using Korvel::Item;
using Korvel::Result;

constexpr const wchar_t* kFolderType = L"Folder|24A1B35E-B391-184F-12C3-FBB2A40B9B37";

struct Entry
{
    int mDepth = 0;
    std::string mTitle;
    std::string mText;
};

// Headings and their texts; comment lines ("//") are left out, and so is text before the first heading.
bool ParseSource(const std::string& path, std::vector<Entry>& entries)
{
    std::ifstream in(path);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line))
    {
        if (line.rfind("//", 0) == 0)
            continue;
        size_t depth = 0;
        while (depth < line.size() && line[depth] == '#')
            ++depth;
        if (depth > 0 && depth < line.size() && line[depth] == ' ')
        {
            entries.push_back(Entry{static_cast<int>(depth), line.substr(depth + 1), std::string()});
            continue;
        }
        if (entries.empty())
            continue;
        std::string& text = entries.back().mText;
        if (!text.empty())
            text += '\n';
        text += line;
    }
    // Trailing blank lines of a text are the source's layout, not the item's.
    for (Entry& entry : entries)
    {
        while (!entry.mText.empty() && entry.mText.back() == '\n')
            entry.mText.pop_back();
    }
    return true;
}

// A folder's content: version 1 (u16 LE), the UTF-8 length of the description (u32 LE) and its bytes.
std::vector<unsigned char> FolderBlob(const std::string& utf8)
{
    std::vector<unsigned char> blob = {1, 0};
    const uint32_t n = static_cast<uint32_t>(utf8.size());
    for (int i = 0; i < 4; ++i)
        blob.push_back(static_cast<unsigned char>(n >> (8 * i)));
    blob.insert(blob.end(), utf8.begin(), utf8.end());
    return blob;
}

int Fail(const std::string& what, const Result& r)
{
    std::fprintf(stderr, "make_help_db: %s (result %d)\n", what.c_str(), static_cast<int>(r.mResult));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: make_help_db <help.txt> <help.kvd>\n");
        return 1;
    }
    std::vector<Entry> entries;
    if (!ParseSource(argv[1], entries) || entries.empty())
    {
        std::fprintf(stderr, "make_help_db: cannot read any item from %s\n", argv[1]);
        return 1;
    }
    const std::string target = argv[2];
    unlink(target.c_str());

    CDbBackend db;
    Result r = db.OpenDatabase(Korvel::Utf8ToWide(target), L"");
    if (Korvel::IsError(r))
        return Fail("cannot create " + target, r);
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    // The item id of the last item at each depth; depth 0 is the root.
    std::vector<uint32_t> parents = {Item::ROOT};
    for (const Entry& entry : entries)
    {
        if (entry.mDepth > static_cast<int>(parents.size()))
        {
            db.CloseDatabase();
            return Fail("heading \"" + entry.mTitle + "\" skips a level", Result());
        }
        parents.resize(entry.mDepth);
        Item item;
        item.KeyText_() = Korvel::Utf8ToWide(entry.mTitle);
        item.DataType_() = kFolderType;
        item.Author_() = L"Calvanet Max";
        item.TimeCreated_() = now;
        item.TimeModified_() = now;
        item.FullText_() = Korvel::Utf8ToWide(entry.mText);
        const std::vector<unsigned char> blob = FolderBlob(entry.mText);
        item.Data_().SetData(blob.data(), static_cast<int32_t>(blob.size()));
        Item added;
        r = db.AddItem(item, parents.back(), added);
        if (Korvel::IsError(r))
        {
            db.CloseDatabase();
            return Fail("cannot add \"" + entry.mTitle + "\"", r);
        }
        parents.push_back(added.ItemId_());
    }
    r = db.CloseDatabase();
    if (Korvel::IsError(r))
        return Fail("cannot close " + target, r);
    return 0;
}

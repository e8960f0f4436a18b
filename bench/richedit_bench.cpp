// richedit_bench: loading and saving a large rich text beside the reader's own tokenizer alone on the same
// bytes, at three sizes, so that the ratio and the cost per megabyte as the document grows can be read off
// one run. The document is made here: paragraphs of formatted text with links, and PNG pictures of noise
// (which does not compress), in the proportions of the full size: 2,000 paragraphs and 50 pictures in 5 MB.
//
// Steps, for each size:
//   tokenize   the tokenizer over the whole text, nothing kept
//   read       RTF to the editor's document (tree, formats, pictures decoded from hex)
//   load       read, then the document into the toolkit's rich-text buffer (each picture checked to load)
//   save       the buffer back to a document and to RTF
//
// Usage: richedit_bench [--runs N]. No display is needed. The best of the runs is reported.
#include "rtf_buffer.h"
#include "rtf_document.h"
#include "rtf_tree.h"

#include <wx/image.h>
#include <wx/init.h>
#include <wx/mstream.h>
#include <wx/richtext/richtextbuffer.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>

using namespace Korvel::RichEdit;

namespace
{

using Clock = std::chrono::steady_clock;

std::string NoisePng(std::mt19937& random, int side)
{
    wxImage image(side, side);
    unsigned char* data = image.GetData();
    for (int i = 0; i < side * side * 3; ++i)
        data[i] = static_cast<unsigned char>(random());
    wxMemoryOutputStream stream;
    image.SaveFile(stream, wxBITMAP_TYPE_PNG);
    std::string bytes(stream.GetLength(), '\0');
    stream.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

// A document of `paragraphs` paragraphs and `pictures` pictures, about `bytes` long.
std::string MakeDocument(int paragraphs, int pictures, size_t bytes, std::mt19937& random)
{
    const std::string png = NoisePng(random, 100);
    const size_t pictureBytes = png.size() * 2 + png.size() / 64 + 64;
    const size_t textBytes = bytes > pictureBytes * pictures ? bytes - pictureBytes * pictures : 0;
    const size_t perParagraph = std::max<size_t>(40, textBytes / paragraphs);
    static const char* const words[] = {"outline",  "note", "caf\\'e9", "item",
                                        "\\u8364?", "tree", "database"};
    std::string out =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman "
        "Times New Roman;}}{\\colortbl ;\\red255\\green0\\blue0;}\n{\\*\\generator bench}\\viewkind4\\uc1\n";
    const int every = pictures ? std::max(1, paragraphs / pictures) : paragraphs + 1;
    int placed = 0;
    for (int p = 0; p < paragraphs; ++p)
    {
        out += p % 3 ? "\\pard\\li360 " : "\\pard\\qc\\sa120 ";
        const size_t start = out.size();
        for (int w = 0; out.size() - start < perParagraph; ++w)
        {
            if (w % 17 == 5)
                out +=
                    "{\\field{\\*\\fldinst{HYPERLINK \"http://example.org/\"}}{\\fldrslt{\\ul\\cf1 link}}} ";
            else if (w % 9 == 3)
                out += std::string("{\\b ") + words[w % 7] + "} ";
            else
                out += std::string(words[w % 7]) + " ";
        }
        if (p % every == 0 && placed < pictures)
        {
            ++placed;
            out += "{\\pict\\pngblip\\picw100\\pich100\\picwgoal1500\\pichgoal1500\n";
            static const char hex[] = "0123456789abcdef";
            for (size_t i = 0; i < png.size(); ++i)
            {
                out += hex[static_cast<unsigned char>(png[i]) >> 4];
                out += hex[static_cast<unsigned char>(png[i]) & 15];
                if (i % 64 == 63)
                    out += '\n';
            }
            out += "}";
        }
        out += "\\par\n";
    }
    out += "}\n";
    return out;
}

double Best(int runs, const std::function<void()>& step)
{
    double best = 1e30;
    for (int r = 0; r < runs; ++r)
    {
        const auto start = Clock::now();
        step();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 3;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
    wxInitializer init;
    if (!init.IsOk())
    {
        std::fprintf(stderr, "richedit_bench: the toolkit did not start\n");
        return 1;
    }
    wxInitAllImageHandlers();
    std::mt19937 random(7);
    std::printf("%-10s %8s %6s %6s %10s %10s %10s %10s %8s %8s %8s\n", "size", "paras", "picts", "MB",
                "tokenize", "read", "load", "save", "read/tok", "load/tok", "save/tok");
    for (double scale : {0.25, 0.5, 1.0})
    {
        const int paragraphs = static_cast<int>(2000 * scale);
        const int pictures = static_cast<int>(50 * scale);
        const std::string rtf = MakeDocument(paragraphs, pictures, static_cast<size_t>(5e6 * scale), random);
        const double mb = rtf.size() / 1e6;

        const double tokenize =
            Best(runs,
                 [&]
                 {
                     RtfTokenizer tokenizer(rtf);
                     RtfToken token;
                     std::string error;
                     size_t count = 0;
                     while (tokenizer.Next(token, error) && token.kind != RtfToken::Kind::End)
                         ++count;
                     if (count == 0)
                         std::abort();
                 });
        RtfDocument doc;
        const double read = Best(runs,
                                 [&]
                                 {
                                     std::string error;
                                     if (!ReadRtfDocument(rtf, doc, error))
                                         std::abort();
                                 });
        wxRichTextBuffer buffer;
        const double load = Best(runs,
                                 [&]
                                 {
                                     RtfDocument loaded;
                                     std::string error;
                                     if (!ReadRtfDocument(rtf, loaded, error))
                                         std::abort();
                                     DocumentToBuffer(loaded, buffer);
                                 });
        std::string saved;
        const double save = Best(runs, [&] { saved = WriteRtfDocument(BufferToDocument(buffer)); });
        RtfDocument again;
        std::string error;
        if (!ReadRtfDocument(saved, again, error) || RtfDocumentText(again) != RtfDocumentText(doc))
        {
            std::fprintf(stderr, "richedit_bench: the saved document differs\n");
            return 1;
        }
        char label[32];
        std::snprintf(label, sizeof label, "x%.2f", scale);
        std::printf("%-10s %8d %6d %6.2f %9.3fs %9.3fs %9.3fs %9.3fs %8.1f %8.1f %8.1f\n", label, paragraphs,
                    pictures, mb, tokenize, read, load, save, read / tokenize, load / tokenize,
                    save / tokenize);
        std::printf("%-10s %8s %6s %6s %8.3fs/MB %6.3fs/MB %6.3fs/MB %6.3fs/MB\n", "", "", "", "",
                    tokenize / mb, read / mb, load / mb, save / mb);
    }
    return 0;
}

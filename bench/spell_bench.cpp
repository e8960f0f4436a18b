// spell_bench: the check after one keystroke in a 1 MB text (finding the edit, checking the words it
// touched and moving the marks behind it, as the text views do on the next idle event), beside a full
// hunspell pass over every word of the same text, and the ratio of the two.
//
// Under a display it then does the same in a text view's editing control with the view's checker, where
// the check also takes the control's text after the change, once with the log discarded and once with the
// log written to a file as the program ships, with the cost of the log as a ratio.
//
// Usage: spell_bench [--size-mb 1] [--keys 200] [--dictionary /usr/share/hunspell/en_US.dic]
//                    [--log-modes both|discarded|file]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <hunspell.hxx>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>

#include "log_modes.h"
#include "rtf_ctrl.h"
#include "spell_check.h"
#include "spelling.h"
#include "utf.h"

namespace
{

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Words of the dictionary's language with one word in fifty misspelt, in lines of about 80 characters.
std::wstring MakeText(size_t bytes)
{
    const wchar_t* words[] = {L"the",    L"quick",   L"brown",     L"fox",   L"jumps",  L"over",
                              L"lazy",   L"dog",     L"and",       L"then",  L"writes", L"letters",
                              L"about",  L"nothing", L"important", L"today", L"while",  L"people",
                              L"garden", L"house",   L"water",     L"wrold", L"teh",    L"recieve"};
    std::mt19937 random(7);
    std::wstring text;
    text.reserve(bytes + 100);
    size_t line = 0;
    while (text.size() < bytes)
    {
        // The last three words are the misspelt ones.
        const wchar_t* word = words[random() % 50 == 0 ? 21 + random() % 3 : random() % 21];
        text += word;
        line += std::wcslen(word) + 1;
        if (line > 80)
        {
            text += L'\n';
            line = 0;
        }
        else
            text += L' ';
    }
    return text;
}

class BenchApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};

wxAppConsole* CreateBenchApp()
{
    return new BenchApp;
}

// The keystrokes in an editing control of a text view, checked by the view's checker; the mean seconds
// of a check after one keystroke.
double ViewKeystrokes(const std::wstring& text, const std::string& dictionary, int keys, double& fullCheck)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "spell_bench", wxDefaultPosition, wxSize(900, 700));
    auto* ctrl = new Korvel::RichEdit::CRtfCtrl(frame, wxID_ANY, nullptr, nullptr, wxString(), nullptr,
                                                wxPoint(0, 0), wxSize(900, 700));
    frame->Show();
    ctrl->SetValue(text);
    Korvel::CSpellChecker checker;
    checker.SetTextCtrl(ctrl);
    auto t0 = std::chrono::steady_clock::now();
    checker.ApplyDictionary(wxString::FromUTF8(dictionary));
    fullCheck = Seconds(std::chrono::steady_clock::now() - t0);
    std::mt19937 random(11);
    double total = 0;
    for (int k = 0; k < keys; ++k)
    {
        const long at = static_cast<long>(random() % text.size());
        ctrl->SetInsertionPoint(at);
        ctrl->WriteText("e");
        t0 = std::chrono::steady_clock::now();
        checker.CheckChanges();
        total += Seconds(std::chrono::steady_clock::now() - t0);
    }
    checker.Disable();
    frame->Destroy();
    return total / keys;
}

} // namespace

int main(int argc, char** argv)
{
    int sizeMb = 1, keys = 200;
    std::string dictionary = "/usr/share/hunspell/en_US.dic";
    Korvel::Bench::LogModes modes("spell_bench");
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (!std::strcmp(argv[i], "--size-mb"))
            sizeMb = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--keys"))
            keys = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--dictionary"))
            dictionary = argv[i + 1];
        else if (!std::strcmp(argv[i], "--log-modes") && !modes.Choose(argv[i + 1]))
        {
            std::fprintf(stderr, "spell_bench: --log-modes takes both, discarded or file\n");
            return 2;
        }
    }
    Korvel::Spell::Checker checker;
    std::string error;
    if (!checker.OpenDictionary(dictionary, error))
    {
        std::fprintf(stderr, "spell_bench: %s (install hunspell-en-us or pass --dictionary)\n",
                     error.c_str());
        return 1;
    }
    std::wstring text = MakeText(static_cast<size_t>(sizeMb) * 1024 * 1024);

    // The reference: hunspell itself on every word of the text, the words cut out as the layer cuts them.
    Korvel::Spell::DictionaryFiles files;
    Korvel::Spell::ResolveDictionary(dictionary, files, error);
    Hunspell hunspell(files.aff.c_str(), files.dic.c_str());
    std::vector<std::string> words;
    Korvel::Spell::ForEachWord(text, 0, text.size(),
                               [&](size_t start, size_t end)
                               { words.push_back(Korvel::WideToUtf8(text.substr(start, end - start))); });
    auto t0 = std::chrono::steady_clock::now();
    size_t wrong = 0;
    for (const std::string& word : words)
        wrong += hunspell.spell(word) ? 0 : 1;
    const double full = Seconds(std::chrono::steady_clock::now() - t0);

    // The layer's own full check, as a view does when a dictionary is chosen.
    Korvel::Spell::Marks marks;
    t0 = std::chrono::steady_clock::now();
    marks.CheckAll(text, checker);
    const double layerFull = Seconds(std::chrono::steady_clock::now() - t0);

    // Keystrokes at places spread over the text: a letter typed, the edit found against the text checked
    // last, the touched words checked, the marks moved, and the text kept for the next check.
    std::mt19937 random(11);
    std::wstring checked = text;
    double keystrokes = 0;
    for (int k = 0; k < keys; ++k)
    {
        const size_t at = random() % text.size();
        text.insert(at, 1, L'e');
        t0 = std::chrono::steady_clock::now();
        marks.Update(text, Korvel::Spell::FindChange(checked, text), checker);
        checked = text;
        keystrokes += Seconds(std::chrono::steady_clock::now() - t0);
    }
    const double perKey = keystrokes / keys;
    std::printf("text: %d MB, %zu words, %zu misspelt (hunspell), %zu marked\n", sizeMb, words.size(), wrong,
                marks.Ranges().size());
    std::printf("%-52s %10.3f ms\n", "full hunspell pass over every word", full * 1000);
    std::printf("%-52s %10.3f ms\n", "full check of the spelling layer (marks made)", layerFull * 1000);
    std::printf("%-52s %10.3f ms\n", "check after one keystroke (mean)", perKey * 1000);
    std::printf("%-52s %10.5f\n", "ratio keystroke / full hunspell pass", perKey / full);

    int argc1 = 1;
    char* argv1[] = {argv[0], nullptr};
    wxApp::SetInitializerFunction(&CreateBenchApp);
    if (!std::getenv("DISPLAY") || !wxEntryStart(argc1, argv1))
    {
        std::printf("(no display: the text view's part is left out)\n");
        return 0;
    }
    wxTheApp->CallOnInit();
    double viewFull[2] = {0, 0};
    double viewKey[2] = {0, 0};
    const std::wstring viewText = MakeText(static_cast<size_t>(sizeMb) * 1024 * 1024);
    modes.ForEach(
        [&](Korvel::Bench::LogMode mode)
        { viewKey[mode] = ViewKeystrokes(viewText, dictionary, std::min(keys, 50), viewFull[mode]); });
    std::printf("%-52s %13s %13s %8s\n", "text view", "discarded", "to a file", "log cost");
    std::printf("%-52s %10.3f ms %10.3f ms %8.2f\n", "text view: full check when the dictionary is chosen",
                viewFull[0] * 1000, viewFull[1] * 1000,
                Korvel::Bench::LogModes::Cost(viewFull[1], viewFull[0]));
    std::printf("%-52s %10.3f ms %10.3f ms %8.2f\n", "text view: check after one keystroke (mean)",
                viewKey[0] * 1000, viewKey[1] * 1000, Korvel::Bench::LogModes::Cost(viewKey[1], viewKey[0]));
    std::printf("%-52s %13.5f %13.5f\n", "text view: ratio keystroke / full hunspell pass", viewKey[0] / full,
                viewKey[1] / full);
    wxEntryCleanup();
    return 0;
}

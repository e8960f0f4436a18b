// The items the benchmarks add: titles, tags, full texts and content bytes from a seeded generator, so
// that the back end and the raw engine get exactly the same data, run after run.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace Korvel::Bench
{

struct ItemText
{
    std::wstring title;
    std::wstring tags;
    std::wstring fullText;
    std::string data; // the item's content bytes
};

// Words made of syllables: a vocabulary large enough that a full-text word is in a few per cent of the
// items and a title word in a few per mille, as in a real outline.
class ContentGenerator
{
public:
    static constexpr size_t kVocabulary = 4000;
    static constexpr size_t kTags = 60;
    static constexpr size_t kFullTextWords = 200;

    explicit ContentGenerator(uint32_t seed) : mRandom(seed)
    {
        static const wchar_t* const syllables[] = {L"ka", L"lo", L"mi", L"ne", L"su", L"ra", L"ti", L"vo",
                                                   L"pe", L"du", L"go", L"ha", L"ji", L"ze", L"bu", L"fa"};
        std::mt19937 words(12345);
        for (size_t i = 0; i < kVocabulary; ++i)
        {
            std::wstring word;
            const size_t length = 2 + words() % 3;
            for (size_t s = 0; s < length; ++s)
                word += syllables[words() % 16];
            word += std::to_wstring(i % 10); // keeps the words distinct
            mWords.push_back(word);
        }
    }

    const std::wstring& Word(size_t index) const { return mWords[index % kVocabulary]; }
    static std::wstring Tag(size_t index) { return L"tag" + std::to_wstring(index % kTags); }

    ItemText Next()
    {
        ItemText text;
        for (int i = 0; i < 5; ++i)
            text.title += (i ? L" " : L"") + Pick();
        const size_t tagCount = 1 + mRandom() % 3;
        for (size_t i = 0; i < tagCount; ++i)
            text.tags += (i ? L", " : L"") + Tag(mRandom() % kTags);
        for (size_t i = 0; i < kFullTextWords; ++i)
            text.fullText += (i ? (i % 12 == 0 ? L". " : L" ") : L"") + Pick();
        // About 1 KB of content, as a short formatted note takes.
        text.data.assign(1024, '\0');
        for (char& c : text.data)
            c = static_cast<char>('a' + mRandom() % 26);
        return text;
    }

    uint32_t Random(uint32_t below) { return static_cast<uint32_t>(mRandom() % below); }

private:
    const std::wstring& Pick() { return mWords[mRandom() % kVocabulary]; }

    std::mt19937 mRandom;
    std::vector<std::wstring> mWords;
};

} // namespace Korvel::Bench

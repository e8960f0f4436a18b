#include "meta_refresh.h"

#include <climits>
#include <cstddef>
#include <vector>

namespace Korvel
{

namespace
{

bool IsWord(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool IsQuote(char c)
{
    return c == '\'' || c == '"';
}
char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// One position of a fixed pattern: a class of one character, or a letter compared ignoring case, taken
// once or, when optional, at most once.
struct Token
{
    enum Kind
    {
        Letter,
        NonWord,
        Space,
        Quote,
    } kind;
    char letter;
    bool optional;
};

bool Accepts(const Token& token, char c)
{
    switch (token.kind)
    {
    case Token::Letter:
        return Lower(c) == token.letter;
    case Token::NonWord:
        return !IsWord(c);
    case Token::Space:
        return IsSpace(c);
    case Token::Quote:
        return IsQuote(c);
    }
    return false;
}

std::vector<Token> Compile(const char* pattern)
{
    // A small notation: W non-word, s? blank, q? quote, any other character a letter.
    std::vector<Token> tokens;
    for (const char* p = pattern; *p; ++p)
    {
        const bool optional = p[1] == '?';
        if (*p == 'W')
            tokens.push_back({Token::NonWord, 0, false});
        else if (*p == 's' && optional)
            tokens.push_back({Token::Space, 0, true});
        else if (*p == 'q' && optional)
            tokens.push_back({Token::Quote, 0, true});
        else
            tokens.push_back({Token::Letter, *p, false});
        if (optional && (*p == 's' || *p == 'q'))
            ++p;
    }
    return tokens;
}

// Matches the tokens from index at text position pos, taking an optional token before leaving it out;
// the end of the first match goes to end. The depth is bounded by the pattern's length.
bool MatchAt(const std::vector<Token>& tokens, size_t index, const std::string& text, size_t pos, size_t& end)
{
    if (index == tokens.size())
    {
        end = pos;
        return true;
    }
    const Token& token = tokens[index];
    if (pos < text.size() && Accepts(token, text[pos]) && MatchAt(tokens, index + 1, text, pos + 1, end))
        return true;
    return token.optional && MatchAt(tokens, index + 1, text, pos, end);
}

const std::vector<Token>& TagTokens()
{
    static const std::vector<Token> tokens = Compile("Whttp-equivs?=s?q?refreshs?q?W");
    return tokens;
}

const std::vector<Token>& ContentTailTokens()
{
    static const std::vector<Token> tokens = Compile("s?;s?urls?=s?q?");
    return tokens;
}

} // namespace

bool MatchRefreshTag(const std::string& markup)
{
    size_t end = 0;
    for (size_t pos = 0; pos < markup.size(); ++pos)
    {
        if (MatchAt(TagTokens(), 0, markup, pos, end))
            return true;
    }
    return false;
}

bool ParseRefreshContent(const std::string& content, long& delay, std::string& address)
{
    // The digits are taken greedily: giving one back leaves a digit where a blank or ";" must stand, so
    // only the longest run can match, and a start inside a run of digits fares as the run's start did.
    for (size_t start = 0; start <= content.size(); ++start)
    {
        if (start > 0 && IsDigit(content[start - 1]))
            continue;
        size_t digitsEnd = start;
        while (digitsEnd < content.size() && IsDigit(content[digitsEnd]))
            ++digitsEnd;
        size_t end = 0;
        if (!MatchAt(ContentTailTokens(), 0, content, digitsEnd, end))
            continue;
        long value = 0;
        for (size_t i = start; i < digitsEnd; ++i)
        {
            const int digit = content[i] - '0';
            value = value > (LONG_MAX - digit) / 10 ? LONG_MAX : value * 10 + digit;
        }
        size_t addressEnd = end;
        while (addressEnd < content.size() && !IsQuote(content[addressEnd]) && content[addressEnd] != '^')
            ++addressEnd;
        delay = value;
        address = content.substr(end, addressEnd - end);
        return true;
    }
    return false;
}

} // namespace Korvel

/*
 * Turns plain wide text into JavaScript source to be run in a page. One function writes a text as
 * a quoted literal, character by character; the other puts each search term through it, joins the
 * literals into an array and hands that to a fixed function as its argument. The terms thus reach
 * the script as string values and not as part of its code.
 */
#include "script_text.h"

#include <cstdio>

namespace Korvel::Browser
{
namespace
{

void AppendUnicodeEscape(std::wstring& out, unsigned unit)
{
    wchar_t buffer[8];
    std::swprintf(buffer, 8, L"\\u%04X", unit & 0xFFFFu);
    out += buffer;
}

} // namespace

std::wstring ScriptStringLiteral(const std::wstring& text)
{
    std::wstring out;
    out.reserve(text.size() + 2);
    out += L'"';
    for (const wchar_t c : text)
    {
        switch (c)
        {
        case L'"':
            out += L"\\\"";
            break;
        case L'\\':
            out += L"\\\\";
            break;
        case L'\n':
            out += L"\\n";
            break;
        case L'\r':
            out += L"\\r";
            break;
        case L'\t':
            out += L"\\t";
            break;
        case L'<':
        case L'>':
        case L'&':
        case 0x2028:
        case 0x2029:
            AppendUnicodeEscape(out, static_cast<unsigned>(c));
            break;
        default:
            if (static_cast<unsigned>(c) < 0x20 || c == 0x7F)
                AppendUnicodeEscape(out, static_cast<unsigned>(c));
            else if (static_cast<unsigned long>(c) > 0xFFFF)
            {
                // Wide text holds whole code points; a script string is UTF-16.
                const unsigned long v = static_cast<unsigned long>(c) - 0x10000;
                // For U+1F600, v is 0xF600: its upper bits, 0x3D, give D83D and its lower ten,
                // 0x200, give DE00. Where wchar_t has 16 bits, the two halves arrive separately
                // and are copied unchanged.
                AppendUnicodeEscape(out, 0xD800 + static_cast<unsigned>(v >> 10));
                AppendUnicodeEscape(out, 0xDC00 + static_cast<unsigned>(v & 0x3FF));
            }
            else
                out += c;
        }
    }
    out += L'"';
    return out;
}

// For each term the script collects the text nodes before it changes any, because replacing a node
// takes the walker's current position out of the tree. A node with hits gives way to a fragment of
// plain text and spans. Matching stays within one text node, so a word split by markup is not
// found. Empty terms are skipped.
std::wstring HighlightScript(const std::vector<std::wstring>& terms)
{
    std::wstring list = L"[";
    for (size_t i = 0; i < terms.size(); ++i)
    {
        if (i)
            list += L',';
        list += ScriptStringLiteral(terms[i]);
    }
    list += L']';

    // Text nodes only, so markup is never matched; the terms are matched as plain text (their regular
    // expression characters escaped), ignoring letter case. Script, style and text-area contents are no
    // visible text of the page.
    return L"(function(terms){"
           L"var body=document.body;if(!body)return 'no body';"
           L"var skip={SCRIPT:1,STYLE:1,TEXTAREA:1,NOSCRIPT:1};var count=0,first=null;"
           L"for(var t=0;t<terms.length;++t){var term=terms[t];if(!term.length)continue;"
           L"var re=new RegExp(term.replace(/[.*+?^${}()|[\\]\\\\]/g,'\\\\$&'),'giu');"
           L"var walker=document.createTreeWalker(body,NodeFilter.SHOW_TEXT,{acceptNode:function(n){"
           L"for(var p=n.parentNode;p&&p!==body;p=p.parentNode)if(skip[p.nodeName])return "
           L"NodeFilter.FILTER_REJECT;"
           L"return NodeFilter.FILTER_ACCEPT;}});"
           L"var nodes=[];for(var n=walker.nextNode();n;n=walker.nextNode())nodes.push(n);"
           L"for(var i=0;i<nodes.length;++i){var node=nodes[i],text=node.data,m,last=0,parts=null;"
           L"re.lastIndex=0;while((m=re.exec(text))!==null){if(!m[0].length){re.lastIndex++;continue;}"
           L"if(!parts)parts=document.createDocumentFragment();"
           L"if(m.index>last)parts.appendChild(document.createTextNode(text.substring(last,m.index)));"
           L"var mark=document.createElement('span');mark.className=" +
           ScriptStringLiteral(SearchHitClass) +
           L";mark.style.backgroundColor='#FFFF00';mark.appendChild(document.createTextNode(m[0]));"
           L"parts.appendChild(mark);++count;if(!first)first=mark;last=m.index+m[0].length;}"
           L"if(parts){if(last<text.length)parts.appendChild(document.createTextNode(text.substring(last)));"
           L"node.parentNode.replaceChild(parts,node);}}}"
           L"if(first)first.scrollIntoView(true);return String(count);})(" +
           list + L")";
}

} // namespace Korvel::Browser

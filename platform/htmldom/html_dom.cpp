/*
 * Wraps a libxml2 HTML tree: Document::Parse builds it from bytes, the Document frees it, and
 * Elements are bare pointers into it that do not keep it alive. The searches and TextOf step
 * through the tree with NextInOrder, whose loop uses no stack however deep the nesting. An empty
 * Element answers with empty values and ignores changes. Edits go straight into the shared tree,
 * so later reads and Serialize see them.
 */
#include "html_dom.h"

#include <climits>
#include <cstring>

#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>
#include <libxml/tree.h>

namespace Korvel::HtmlDom
{

namespace
{

const char* Chars(const xmlChar* text)
{
    return reinterpret_cast<const char*>(text);
}
const xmlChar* XmlChars(const char* text)
{
    return reinterpret_cast<const xmlChar*>(text);
}

std::string Lower(const char* text)
{
    std::string out = text ? text : "";
    for (char& c : out)
    {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// The next node in document order below root, without recursion; null after the last.
xmlNode* NextInOrder(xmlNode* node, const xmlNode* root, bool descend)
{
    if (descend && node->children)
        return node->children;
    // Climbs until some node has a following sibling. Root is tested before its sibling is looked
    // at, so the walk never leaves the subtree; with a null root it ends above the document node,
    // which has no parent.
    while (node && node != root)
    {
        if (node->next)
            return node->next;
        node = node->parent;
    }
    return nullptr;
}

// The markup of a node as the page holds it, without line ends added for layout.
std::string Dump(xmlDoc* doc, xmlNode* node)
{
    std::string out;
    xmlBuffer* buffer = xmlBufferCreate();
    if (!buffer)
        return out;
    xmlOutputBuffer* output = xmlOutputBufferCreateBuffer(buffer, nullptr);
    if (output)
    {
        htmlNodeDumpFormatOutput(output, doc, node, "UTF-8", 0);
        // The output buffer may still hold the tail of the markup, so it is flushed before the
        // content is read. Closing it does not free the xmlBuffer, which is released separately.
        xmlOutputBufferFlush(output);
        out.assign(Chars(xmlBufferContent(buffer)), static_cast<size_t>(xmlBufferLength(buffer)));
        xmlOutputBufferClose(output);
    }
    xmlBufferFree(buffer);
    return out;
}

// A no-break space is not blank here (in UTF-8 it is the bytes 0xC2 0xA0), so one added by
// PadChildren survives TextOf.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool SkipsText(const xmlNode* node)
{
    return node->type == XML_ELEMENT_NODE && (xmlStrcasecmp(node->name, XmlChars("script")) == 0 ||
                                              xmlStrcasecmp(node->name, XmlChars("style")) == 0);
}

} // namespace

std::string Element::TagName() const
{
    return mNode ? Lower(Chars(mNode->name)) : std::string();
}

bool Element::HasChildren() const
{
    return mNode && mNode->children;
}

std::string Element::OuterHtml() const
{
    return mNode ? Dump(mNode->doc, mNode) : std::string();
}

std::string Element::InnerHtml() const
{
    std::string out;
    if (!mNode)
        return out;
    for (xmlNode* child = mNode->children; child; child = child->next)
        out += Dump(mNode->doc, child);
    return out;
}

bool Element::GetAttribute(const std::string& name, std::string& value) const
{
    if (!mNode)
        return false;
    for (xmlAttr* attribute = mNode->properties; attribute; attribute = attribute->next)
    {
        if (xmlStrcasecmp(attribute->name, XmlChars(name.c_str())) != 0)
            continue;
        // An attribute written without a value can give null here; it still counts as present,
        // with an empty value.
        xmlChar* text = xmlNodeListGetString(mNode->doc, attribute->children, 1);
        value = text ? Chars(text) : "";
        xmlFree(text);
        return true;
    }
    return false;
}

void Element::SetAttribute(const std::string& name, const std::string& value) const
{
    // xmlSetProp matches names exactly, unlike GetAttribute. The parser stores them in lower case,
    // so a name in capitals would add a second attribute instead of replacing the first.
    if (mNode)
        xmlSetProp(mNode, XmlChars(name.c_str()), XmlChars(value.c_str()));
}

std::string Element::Text() const
{
    return mNode ? Document::TextOf(mNode) : std::string();
}

void Element::PadChildren(const std::string& text) const
{
    // An element without children gets no padding. Past this check both children and last are set,
    // which the linking below relies on.
    if (!mNode || !mNode->children)
        return;
    xmlNode* before = xmlNewDocTextLen(mNode->doc, XmlChars(text.c_str()), static_cast<int>(text.size()));
    xmlNode* after = xmlNewDocTextLen(mNode->doc, XmlChars(text.c_str()), static_cast<int>(text.size()));
    // Adding beside a text node would merge the two into one node and free the new one, so the new
    // nodes are linked in by hand.
    if (before)
    {
        before->parent = mNode;
        before->next = mNode->children;
        mNode->children->prev = before;
        mNode->children = before;
    }
    if (after)
    {
        after->parent = mNode;
        after->prev = mNode->last;
        mNode->last->next = after;
        mNode->last = after;
    }
}

std::shared_ptr<Document> Document::Parse(const char* bytes, size_t size, size_t maxBytes)
{
    // htmlReadMemory takes the size as an int, hence the second limit whatever maxBytes is.
    if (size > maxBytes || size > static_cast<size_t>(INT_MAX))
        return nullptr;
    xmlDoc* doc = nullptr;
    constexpr int kOptions =
        HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET;
    if (size == 0)
        doc = htmlNewDocNoDtD(nullptr, nullptr);
    else
        doc = htmlReadMemory(bytes, static_cast<int>(size), "page.html", nullptr, kOptions);
    // When the parser returns nothing, an empty document stands in, so null after this means that
    // even that could not be created.
    if (!doc)
        doc = htmlNewDocNoDtD(nullptr, nullptr);
    if (!doc)
        return nullptr;
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<Document>(new Document(doc));
}

Document::~Document()
{
    xmlFreeDoc(mDoc);
}

std::vector<Element> Document::All() const
{
    std::vector<Element> elements;
    xmlNode* root = xmlDocGetRootElement(mDoc);
    // The null root lets the walk go on to nodes that follow the root element beside it. The
    // result is a snapshot: later edits do not add to it.
    for (xmlNode* node = root; node; node = NextInOrder(node, nullptr, true))
    {
        if (node->type == XML_ELEMENT_NODE)
            elements.emplace_back(node);
    }
    return elements;
}

std::vector<Element> Document::ElementsByTagName(const std::string& name) const
{
    std::vector<Element> elements;
    for (const Element& element : All())
    {
        if (xmlStrcasecmp(element.Node()->name, XmlChars(name.c_str())) == 0)
            elements.push_back(element);
    }
    return elements;
}

Element Document::Body() const
{
    xmlNode* root = xmlDocGetRootElement(mDoc);
    for (xmlNode* node = root; node; node = NextInOrder(node, nullptr, true))
    {
        if (node->type == XML_ELEMENT_NODE && xmlStrcasecmp(node->name, XmlChars("body")) == 0)
            return Element(node);
    }
    return Element();
}

std::string Document::Serialize() const
{
    xmlChar* bytes = nullptr;
    int size = 0;
    // Unlike the markup from OuterHtml, these bytes follow the character set the page declares, so
    // they need not be UTF-8.
    htmlDocDumpMemoryFormat(mDoc, &bytes, &size, 0);
    std::string out = bytes ? std::string(Chars(bytes), static_cast<size_t>(size)) : std::string();
    xmlFree(bytes);
    return out;
}

std::string Document::TextOf(xmlNode* root)
{
    std::string out;
    // A blank is only noted, and written once a visible character follows, even from a later text
    // node. So the texts " a " and " b", a br, then " c " give "a b", a line break and "c", with
    // no blank at the ends or around the break.
    bool pendingBlank = false;
    auto add = [&](const char* text, size_t length)
    {
        for (size_t i = 0; i < length; ++i)
        {
            if (IsBlank(text[i]))
            {
                pendingBlank = !out.empty() && out.back() != '\n';
                continue;
            }
            if (pendingBlank)
                out += ' ';
            pendingBlank = false;
            out += text[i];
        }
    };
    xmlNode* node = root;
    while (node)
    {
        bool descend = true;
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE)
        {
            if (node->content)
                add(Chars(node->content), std::strlen(Chars(node->content)));
        }
        else if (node->type == XML_ELEMENT_NODE)
        {
            // Nothing is added between block elements: two neighbouring paragraphs "a" and "b"
            // give "ab" unless their text was padded first.
            if (SkipsText(node))
                descend = false;
            else if (xmlStrcasecmp(node->name, XmlChars("br")) == 0)
            {
                out += '\n';
                pendingBlank = false;
            }
        }
        else
        {
            // Comments and other node types add no text, and their subtrees are passed over.
            descend = false;
        }
        node = NextInOrder(node, root, descend);
    }
    return out;
}

} // namespace Korvel::HtmlDom

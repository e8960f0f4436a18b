// A web page as a document: parsed from bytes by libxml2's HTML parser (it recovers from broken markup,
// never touches the network, never expands entities of a document type, and runs no script), with its
// elements in document order, their attributes, inner and outer markup and text, and the page written out
// again. The document owns its nodes; an Element is a handle (changing it changes the document) that stays
// valid while the document lives and the node is in it. Texts are UTF-8.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

struct _xmlNode;
struct _xmlDoc;

namespace Korvel::HtmlDom
{

// The largest page that is parsed; a larger one is refused before any parsing.
constexpr size_t kMaxPageBytes = 32u << 20;

class Element
{
public:
    Element() = default;
    explicit Element(_xmlNode* node) : mNode(node) {}
    explicit operator bool() const { return mNode != nullptr; }
    _xmlNode* Node() const { return mNode; }

    // The element's name in lower case ("p", "meta").
    std::string TagName() const;
    // True when the element has any child (text, comment or element).
    bool HasChildren() const;
    // The element with its markup, and the markup of its children only.
    std::string OuterHtml() const;
    std::string InnerHtml() const;
    // The attribute's value; false when the element has no such attribute (names compare ignoring case).
    bool GetAttribute(const std::string& name, std::string& value) const;
    void SetAttribute(const std::string& name, const std::string& value) const;
    // The text that a reader of the page sees (see Document::Text).
    std::string Text() const;
    // Puts a text node before the first and after the last child, so that the element's text stands
    // apart from its neighbours' (used with a no-break space).
    void PadChildren(const std::string& text) const;

private:
    _xmlNode* mNode = nullptr;
};

class Document
{
public:
    // Null when the bytes exceed maxBytes or libxml2 makes no document of them. An empty page is a
    // document without elements.
    static std::shared_ptr<Document> Parse(const char* bytes, size_t size, size_t maxBytes = kMaxPageBytes);
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Every element in document order (the page's "all" collection as it stands now).
    std::vector<Element> All() const;
    // The elements of that name (lower case) in document order.
    std::vector<Element> ElementsByTagName(const std::string& name) const;
    // The body element, or an empty handle for a page without one.
    Element Body() const;
    // The page written out as HTML in its own character set.
    std::string Serialize() const;

    // The text of a subtree as a reader sees it: its text nodes in document order without the contents
    // of script and style elements, a line break for each "br", runs of blanks and line ends made one
    // blank, no blanks at either end.
    static std::string TextOf(_xmlNode* root);

private:
    explicit Document(_xmlDoc* doc) : mDoc(doc) {}
    _xmlDoc* mDoc;
};

} // namespace Korvel::HtmlDom

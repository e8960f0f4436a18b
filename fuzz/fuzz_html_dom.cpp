// Feeds arbitrary bytes to the page document, as pages from any server reach it: parsed, every element's
// name, attributes, markup and text read, the blocks padded as the page text does it, and the page written
// out and parsed again; the same bytes read as a style sheet for its url() and @import references.
// Checked: a document for every input within the size cap; the written page parses again; the references
// lie inside the text in order, and writing their values back gives the sheet byte for byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "block_tags.h"
#include "css_tokens.h"
#include "html_dom.h"

using namespace Korvel::HtmlDom;

namespace
{

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto doc = Document::Parse(reinterpret_cast<const char*>(data), size);
    Check(doc != nullptr);
    std::string value;
    for (const Element& element : doc->All())
    {
        const std::string name = element.TagName();
        element.GetAttribute("content", value);
        element.GetAttribute("src", value);
        (void)element.OuterHtml();
        if (element.HasChildren() && IsBlockTagName(name))
            element.PadChildren("\xC2\xA0");
    }
    if (const Element body = doc->Body())
        (void)body.Text();
    const std::string page = doc->Serialize();
    Check(Document::Parse(page.data(), page.size(), page.size() + 1) != nullptr);

    const std::string css(reinterpret_cast<const char*>(data), size);
    const auto references = FindCssReferences(css);
    std::vector<std::string> values;
    size_t last = 0;
    for (const CssReference& reference : references)
    {
        Check(reference.begin >= last && reference.begin <= reference.end && reference.end <= css.size());
        last = reference.end;
        values.push_back(reference.value);
    }
    Check(ReplaceCssReferences(css, references, values) == css);
    return 0;
}

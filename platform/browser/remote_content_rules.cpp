/*
 * Produces two texts for the browser and touches no view itself. The first is a JSON rule list
 * that holds remote loads back; the second is JavaScript that counts the remote references of a
 * loaded page. Each has its own list of local schemes, the script's with javascript: added. A
 * scheme added to one list alone would make the count disagree with what is blocked.
 */
#include "remote_content_rules.h"

namespace Korvel::Browser
{
namespace
{

// The schemes whose loads stay on this machine. The filter's patterns know no alternatives, so each
// scheme is a rule of its own.
const char* const kLocalSchemes[] = {"file", "data", "blob", "about", "cid"};

} // namespace

std::string RemoteBlockRules()
{
    // The order matters: ignore-previous-rules cancels only rules that stand before it, so the
    // block on everything comes first and the exceptions follow.
    std::string rules = R"([{"trigger":{"url-filter":".*"},"action":{"type":"block"}})";
    // For "file" this appends a rule with the pattern "^file:". The "^" ties it to the start of
    // the address, so a remote address with "file:" further on stays blocked. The leading comma is
    // valid because the block rule is already there.
    for (const char* scheme : kLocalSchemes)
        rules += std::string(R"(,{"trigger":{"url-filter":"^)") + scheme +
                 R"(:"},"action":{"type":"ignore-previous-rules"}})";
    rules += "]";
    return rules;
}

// The script is one expression whose value is the count. Addresses are not made unique: a remote
// background picture in a style attribute counts once from the attribute and again from the
// computed style. Empty values and those that do not parse as an address are skipped, and so are
// sheets whose rules cannot be read. A font face in the error state counts whatever its address.
std::wstring RemoteReferenceCountScript()
{
    // Attributes are read as written and resolved against the page (or the style sheet that holds them),
    // so that a reference counts whether or not the browser got as far as asking for it.
    static const char kScript[] = R"JS((function () {
  var local = /^(file|data|blob|about|cid|javascript):$/i;
  var count = 0;
  function note(value, base) {
    if (value === null || value === undefined) return;
    value = String(value).trim();
    if (!value) return;
    var url;
    try { url = new URL(value, base || document.baseURI); } catch (e) { return; }
    if (!local.test(url.protocol)) ++count;
  }
  function noteSet(value) {
    if (!value) return;
    value.split(',').forEach(function (candidate) { note(candidate.trim().split(/\s+/)[0]); });
  }
  function noteCss(text, base) {
    if (!text) return;
    var found, urls = /url\(\s*(?:"([^"]*)"|'([^']*)'|([^)\s]*))\s*\)/gi;
    while ((found = urls.exec(text)) !== null) note(found[1] || found[2] || found[3], base);
    var imports = /@import\s+(?:"([^"]*)"|'([^']*)')/gi;
    while ((found = imports.exec(text)) !== null) note(found[1] || found[2], base);
  }
  var loads = /(^|\s)(stylesheet|icon|preload|prefetch|preconnect|dns-prefetch|modulepreload|prerender|manifest|apple-touch-icon)(\s|$)/i;
  var all = document.getElementsByTagName('*');
  for (var i = 0; i < all.length; ++i) {
    var element = all[i], tag = element.localName;
    ['src', 'poster', 'data', 'background', 'lowsrc'].forEach(function (name) {
      if (element.hasAttribute(name)) note(element.getAttribute(name));
    });
    noteSet(element.getAttribute('srcset'));
    noteSet(element.getAttribute('imagesrcset'));
    if (tag === 'link' && loads.test(element.getAttribute('rel') || '')) note(element.getAttribute('href'));
    if (tag === 'image' || tag === 'use' || tag === 'feImage')
      note(element.getAttribute('href') || element.getAttributeNS('http://www.w3.org/1999/xlink', 'href'));
    if (element.hasAttribute('style')) noteCss(element.getAttribute('style'));
    if (tag === 'style') noteCss(element.textContent);
  }
  // The rules of the page's own sheet files are out of a script's reach in a page from a file; what they
  // give the elements is not.
  var styled = ['background-image', 'list-style-image', 'border-image-source', 'content', 'cursor',
                '-webkit-mask-image', 'shape-outside'];
  for (var k = 0; k < all.length; ++k) {
    var computed = window.getComputedStyle(all[k]);
    if (!computed) continue;
    for (var p = 0; p < styled.length; ++p) {
      var value = computed.getPropertyValue(styled[p]);
      if (value && value.indexOf('url(') >= 0) noteCss(value);
    }
  }
  if (document.fonts && document.fonts.forEach)
    document.fonts.forEach(function (face) { if (face.status === 'error') ++count; });
  for (var s = 0; s < document.styleSheets.length; ++s) {
    var sheet = document.styleSheets[s], rules;
    if (!sheet.href || sheet.ownerNode && sheet.ownerNode.localName === 'style') continue;
    try { rules = sheet.cssRules; } catch (e) { continue; }
    for (var r = 0; r < rules.length; ++r) noteCss(rules[r].cssText, sheet.href);
  }
  return String(count);
})())JS";
    const std::string script = kScript;
    // Widened byte by byte, which is right only while the script is plain ASCII: a UTF-8 character
    // of two bytes would become two wrong ones.
    return std::wstring(script.begin(), script.end());
}

} // namespace Korvel::Browser

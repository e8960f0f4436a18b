// An HTML message made into a page the browser can show: the browser shows no MIME archive, so the page
// of the message's shown parts (its HTML body, or every inline text part in order as mail readers show
// them) and the parts it refers to are written into a folder of the view's own, with cid: and
// Content-Location references pointing at the written files. Toolkit-free.
#pragma once

#include <string>

#include "mime_message.h"

namespace Korvel
{

// Writes "index.html" and the related parts ("part1.png", ...: names of our own, never the message's) into
// the folder, which exists. Returns the page's path; empty when the message has no HTML body or a file
// cannot be written.
std::string UnpackHtmlMessage(const Mime::CMimeMessage& message, const std::string& folder);

} // namespace Korvel

// A save chooser's answer as the file to write. The desktop's chooser writes a name typed without an
// extension as it stands, where the chooser's own filter then never shows it again; and its question before
// replacing a file asks only about the name as typed.
#pragma once

#include <string>

class wxFileDialog;

namespace Korvel
{

// Shows the chooser and answers the path to write, with the extension (".kvd") added to a name typed without
// one. When the name so made is a file that exists, the user is asked first whether to replace it; "No"
// shows the chooser again. Empty: the user cancelled.
std::wstring ChooseSavePath(wxFileDialog& chooser, const std::wstring& extension);

} // namespace Korvel

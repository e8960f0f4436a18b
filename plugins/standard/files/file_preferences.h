// The four preferences of file items, each a 32-bit flag in the File type's plug-in settings
// ("Plugins/File|E7BCA505-2EDB-59C7-7FD5-5527949EFE30/<name>") of the application key that the
// environment variable "KorvelRegKey" names. Without that variable nothing is read or stored: the
// defaults hold. Nothing is cached; every call reads the store, so other running copies are seen.
//
//     number  name             default  meaning
//     0       AutoPreview      0        show the preview tab as soon as the view is loaded
//     1       AutoEdit         0        let the Office previewer edit; its changes count as unsaved
//     2       DontShowPdfHint  0        do not offer the PDF-viewer hint
//     3       WarnOpen         1        warn when the database closes while the file is open outside
#pragma once

namespace Korvel
{

enum FilePreference
{
    FILE_PREF_AUTO_PREVIEW = 0,
    FILE_PREF_AUTO_EDIT = 1,
    FILE_PREF_DONT_SHOW_PDF_HINT = 2,
    FILE_PREF_WARN_OPEN = 3,
};

// CFileRenderer::GetPreference and SetPreference (file_renderer.h) read and store them.

} // namespace Korvel

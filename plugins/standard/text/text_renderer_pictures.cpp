// The text tools' pictures (see text_renderer_pictures.h): simple drawings of what each tool does.
#include "text_renderer_pictures.h"

#include <map>

#include <wx/dcmemory.h>
#include <wx/font.h>

#include "text_renderer_rules.h"
#include "theme_colours.h"

namespace Korvel
{

namespace
{

const wxColour kInk(50, 50, 60);
// Painted as the background of every picture and then turned into the mask, so a drawing must not
// use this exact colour: those pixels would become see-through.
const wxColour kTransparent(255, 0, 255);

// Each row holds the start and end x of one stroke, and row i lies at y = 3 + 3 * i, so four rows
// lie at 3, 6, 9 and 12. DrawLine leaves out its end point, so {1, 14} colours x 1 to 13. The
// pointer carries no length, so count must not exceed the array's rows.
void Lines(wxDC& dc, const int (*rows)[2], int count)
{
    for (int i = 0; i < count; ++i)
        dc.DrawLine(rows[i][0], 3 + 3 * i, rows[i][1], 3 + 3 * i);
}

// Centres the letter in the 16 pixel width and in the given height from the top. A caller that
// passes less than the picture's height moves the letter up and keeps the rows below free for a
// line or bar.
void Letter(wxDC& dc, const wxString& letter, wxFontStyle style, int height)
{
    wxFont font(9, wxFONTFAMILY_SWISS, style, wxFONTWEIGHT_BOLD);
    dc.SetFont(font);
    const wxSize extent = dc.GetTextExtent(letter);
    dc.DrawText(letter, (16 - extent.GetWidth()) / 2, (height - extent.GetHeight()) / 2);
}

// Expects a cleared dc that serves one picture only: the cases change pen and brush without
// restoring them. An unknown command draws nothing, which leaves a fully masked, blank picture.
void Draw(wxDC& dc, int command, int height)
{
    dc.SetPen(wxPen(kInk));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetTextForeground(kInk);
    switch (command)
    {
    case CMD_BOLD:
        Letter(dc, "B", wxFONTSTYLE_NORMAL, height);
        break;
    case CMD_ITALIC:
        Letter(dc, "I", wxFONTSTYLE_ITALIC, height);
        break;
    case CMD_UNDERLINE:
        Letter(dc, "U", wxFONTSTYLE_NORMAL, height - 2);
        dc.DrawLine(3, height - 2, 13, height - 2);
        break;
    case CMD_STRIKEOUT:
        Letter(dc, "S", wxFONTSTYLE_NORMAL, height);
        dc.DrawLine(2, height / 2, 14, height / 2);
        break;
    case CMD_FONT_DIALOG:
        Letter(dc, "F", wxFONTSTYLE_NORMAL, height);
        break;
    case CMD_TEXT_COLOUR:
        // The picture is 16 high, so the letter is centred in the upper 13 rows and the bar fills
        // rows 13 to 15.
        Letter(dc, "A", wxFONTSTYLE_NORMAL, height - 3);
        dc.SetBrush(wxBrush(wxColour(220, 30, 30)));
        dc.SetPen(wxPen(wxColour(220, 30, 30)));
        dc.DrawRectangle(2, height - 3, 12, 3);
        break;
    case CMD_BACK_COLOUR:
        // The background goes first, because the filled rectangle would cover the letter.
        dc.SetBrush(wxBrush(wxColour(255, 240, 0)));
        dc.DrawRectangle(1, 2, 14, height - 4);
        Letter(dc, "A", wxFONTSTYLE_NORMAL, height);
        break;
    case CMD_ALIGN_LEFT:
    {
        const int rows[][2] = {{1, 14}, {1, 9}, {1, 14}, {1, 9}};
        Lines(dc, rows, 4);
        break;
    }
    case CMD_ALIGN_CENTER:
    {
        const int rows[][2] = {{1, 14}, {4, 11}, {1, 14}, {4, 11}};
        Lines(dc, rows, 4);
        break;
    }
    case CMD_ALIGN_RIGHT:
    {
        const int rows[][2] = {{1, 14}, {6, 14}, {1, 14}, {6, 14}};
        Lines(dc, rows, 4);
        break;
    }
    case CMD_NUMBERING:
    case CMD_BULLETS:
        for (int i = 0; i < 3; ++i)
        {
            // The three entries lie at y 3, 8 and 13. Bullets get a filled dot, numbering a short
            // upright stroke in place of a digit.
            const int y = 3 + 5 * i;
            if (command == CMD_BULLETS)
            {
                dc.SetBrush(wxBrush(kInk));
                dc.DrawCircle(3, y, 1);
            }
            else
                dc.DrawLine(3, y - 2, 3, y + 2);
            dc.DrawLine(6, y, 15, y);
        }
        break;
    case CMD_INDENT_LEFT:
    case CMD_INDENT_RIGHT:
    {
        // The two middle rows begin at x 7 to leave room for the arrowhead at x 1 to 5. Swapping
        // tip and back mirrors it: for indenting right it runs from (1, 6) over (5, 8) to (1, 10).
        const int rows[][2] = {{1, 14}, {7, 14}, {7, 14}, {1, 14}};
        Lines(dc, rows, 4);
        const int tip = command == CMD_INDENT_RIGHT ? 5 : 1;
        const int back = command == CMD_INDENT_RIGHT ? 1 : 5;
        dc.DrawLine(back, 6, tip, 8);
        dc.DrawLine(tip, 8, back, 10);
        break;
    }
    case CMD_INSERT_PICTURE:
        dc.DrawRectangle(1, 2, 14, 12);
        dc.DrawLine(2, 12, 6, 7);
        dc.DrawLine(6, 7, 9, 10);
        dc.DrawLine(9, 10, 11, 8);
        dc.DrawLine(11, 8, 14, 12);
        break;
    case CMD_INSERT_TABLE:
        dc.DrawRectangle(1, 2, 14, 12);
        dc.DrawLine(1, 6, 15, 6);
        dc.DrawLine(1, 10, 15, 10);
        dc.DrawLine(6, 2, 6, 14);
        dc.DrawLine(10, 2, 10, 14);
        break;
    case CMD_HYPERLINK:
        dc.DrawRoundedRectangle(1, 5, 8, 6, 2);
        dc.DrawRoundedRectangle(7, 5, 8, 6, 2);
        break;
    case CMD_FIND:
    case CMD_REPLACE:
        dc.DrawCircle(6, 6, 4);
        dc.DrawLine(9, 9, 14, 14);
        if (command == CMD_REPLACE)
        {
            dc.DrawLine(11, 2, 15, 2);
            dc.DrawLine(13, 0, 15, 2);
        }
        break;
    case CMD_PRINT:
        dc.DrawRectangle(4, 1, 8, 5);
        dc.DrawRectangle(1, 6, 14, 6);
        dc.DrawRectangle(4, 10, 8, height - 10);
        break;
    case CMD_EXPORT:
    case CMD_EXTERNAL_EDIT:
        dc.DrawRectangle(2, 1, 9, height - 2);
        dc.DrawLine(7, height / 2, 15, height / 2);
        // Export gets both strokes of the arrowhead, external editing only the upper one, which
        // tells two otherwise equal drawings apart.
        if (command == CMD_EXPORT)
        {
            dc.DrawLine(12, height / 2 - 3, 15, height / 2);
            dc.DrawLine(15, height / 2, 12, height / 2 + 3);
        }
        else
            dc.DrawLine(13, height / 2 - 2, 15, height / 2);
        break;
    default:
        break;
    }
}

// The bitmap and its drawing both take their height from here, so that letters and lines placed
// relative to the height stay inside the picture.
int PictureHeight(int command)
{
    switch (command)
    {
    case CMD_FONT_DIALOG:
    case CMD_BOLD:
    case CMD_ITALIC:
    case CMD_UNDERLINE:
    case CMD_EXPORT:
    case CMD_PRINT:
        return 15;
    default:
        return 16;
    }
}

} // namespace

const wxBitmap& TextToolPicture(int command)
{
    // A map keeps its elements in place when others are added, so the references handed out stay
    // valid. Nothing locks it: call this from the GUI thread only.
    static std::map<int, wxBitmap> pictures;
    auto it = pictures.find(command);
    if (it != pictures.end())
        return it->second;
    const int height = PictureHeight(command);
    wxBitmap bitmap(16, height, 24);
    {
        // The inner scope ends the dc before the mask is made, since a bitmap should not be read
        // while it is still selected into a dc.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(kTransparent));
        dc.Clear();
        Draw(dc, command, height);
    }
    // The bitmap takes ownership of the mask, so it is not deleted here.
    bitmap.SetMask(new wxMask(bitmap, kTransparent));
    // Black strokes vanish on a dark toolbar: the theme's form of the picture is kept.
    return pictures.emplace(command, Theme::Themed(bitmap)).first->second;
}

} // namespace Korvel

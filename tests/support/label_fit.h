// Whether the texts of a laid-out window fit their controls: a label wider than its control is cut off
// by the toolkit, or runs past the window's edge. Each book page is checked as well, shown or not.
#pragma once

#include <string>
#include <vector>

class wxWindow;

namespace Korvel::Testing
{

// One line for every static text (each line of a wrapped one), check box, radio button, static box,
// button and row of a list box under top whose text is wider than the room the control gives it, or that
// is shown reaching the right edge of its window; empty when all fit.
std::vector<std::string> LabelsCutOff(wxWindow& top);

} // namespace Korvel::Testing

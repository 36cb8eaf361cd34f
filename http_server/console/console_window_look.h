// The look shared by the console's windows: a font that has the traditional Chinese
// characters of the captions, and placing a window in the middle of the screen.
#pragma once

class QWidget;

namespace console {

// Gives the widget (and its children) a CJK font when one is installed; otherwise it keeps
// the default font, whose fallback may still find the characters.
void UseConsoleFont(QWidget* widget);
// Moves the window so that its frame is centred on the screen's available area.
void CentreOnScreen(QWidget* window);

}  // namespace console

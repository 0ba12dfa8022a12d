#pragma once

class QWidget;

// For a window of fixed size, built with its layout: where the font in use makes a label's or a
// button's text need more room than the window gives it, grows the window's fixed size by just
// enough, width and height apart, for every such text to show whole. A window whose texts fit
// keeps its size, even where another widget (a spin box) gets less than it asks for.
void growToFitTexts(QWidget &window);

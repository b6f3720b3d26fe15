#pragma once
// What the cell painter (ExtGrid_Paint.cpp) hands its layers about the cell it paints, the
// graphic layer of ExtGrid_PaintGraphics.cpp among them.

#include "ExtGrid.h"

namespace components {

struct TExtStringGrid::TCellPaint {
    int Col = 0, RealCol = 0, Row = 0;
    TRect Rect;
    TGridDrawState State = 0;
    TAlignment HAlign = TAlignment::taLeftJustify;
    TVAlignment VAlign = TVAlignment::vtaTop;
    TColor NormalBrush = clWindow, NormalFont = clWindowText;
    TCellGraphic* Graphic = nullptr;
    int GraphicWidth = 0, GraphicHeight = 0;
    int TextWidth = 0;
    bool Fixed = false;
    bool Focused = false;
};

}  // namespace components

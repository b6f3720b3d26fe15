#pragma once
// RenderMarkupText: lays out markup (../EsgHTMLE.h) in a rectangle of a canvas. The same call
// paints, measures, finds what lies under a mouse position (anchor, inline picture, form control)
// and collects the plain text, as its flags choose. Every line is measured first and then drawn.

#include <QWidget>
#include <string>

#include "../EsgHTMLE.h"
#include "PictureContainer.h"
#include "canvas.h"

namespace components {

struct TMarkupRender {
    // ---- in
    std::string Markup;
    TRect LayoutRect;
    const TImageList* ImageList = nullptr;
    int MouseX = -1;
    int MouseY = -1;
    // The anchor to frame, counted from 0; -1 for none.
    int FocusAnchor = -1;
    // The anchor under the mouse as an earlier call returned it, counted from 1.
    int HoverAnchor = -1;
    int ShadowOffset = 1;
    // The second pass only measures; a control whose ID equals ControlID counts as hit.
    bool HitTestOnly = false;
    // Only the measuring pass runs; the text is not cut at the bottom.
    bool MeasureOnly = false;
    bool Printing = false;
    bool Selected = false;
    bool BlinkOn = false;
    bool HoverOnly = false;
    bool WordWrap = true;
    bool MouseDown = false;
    double PrintScale = 1.0;
    TColor AnchorColor = clBlue;
    TColor HoverBackColor = clNone;
    TColor HoverTextColor = clNone;
    TColor ShadowColor = clGray;
    THTMLPictureCache* PictureCache = nullptr;
    TPictureContainer* Pictures = nullptr;
    QWidget* OwnerWindow = nullptr;

    // ---- out
    std::string HitAnchor;  // left as it was when nothing is hit
    std::string PlainText;
    std::string FocusAnchorValue;
    int ExtentX = 0;
    int ExtentY = 0;
    int AnchorCount = 0;
    int AnchorUnderMouse = -1;
    TRect AnchorUnderMouseRect;
    TRect ControlRect;
    std::string ControlID;  // in and out
    std::string ControlValue;
    std::string ControlType;
};

// True when the mouse point hits the text of an anchor, a picture inside an anchor or a control.
bool RenderMarkupText(TCanvas& canvas, TMarkupRender& m);

// The number of standard icons a "SSYS:"/"LSYS:" number picks from.
inline constexpr int kShellIconCount = 7;

}  // namespace components

/*
 * Lays out and draws a small HTML-like markup on a canvas and tests the mouse against its links,
 * pictures and form controls. RenderMarkupText builds a MarkupRenderer whose Run works line by
 * line: RenderLine first measures, taking the line's markup off the front of the text, and then,
 * unless only sizes are wanted, goes through that piece again to draw or hit-test it. Both passes
 * send tags through the same Tag method, so link state, counters and fonts are put back between
 * them. Sizes, plain text and hits are returned in the caller's TMarkupRender.
 */
#include "EsgHTMLE.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <cmath>
#include <optional>

#include "qt_colour.h"
#include "text1252.h"

namespace components {

namespace {

// Scales a by b / c, rounded to the nearest whole number: MulDiv(16, 144, 96) is 24. Going through
// double keeps the product from overflowing an int; c must not be 0.
int MulDiv(int a, int b, int c) { return static_cast<int>(std::lround(static_cast<double>(a) * b / c)); }

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// A whole number and nothing else.
bool StrictInteger(const std::string& s, int& value) {
    // Ten characters at most, sign included, so the sum below stays far inside a long long. "-12"
    // gives -12, while "12px", "-" and an empty string fail and leave value untouched.
    if (s.empty() || s.size() > 10) return false;
    std::size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    if (i == s.size()) return false;
    long long v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    // Ten digits can still exceed an int, as 9999999999 does.
    if (v > 2147483647LL) return false;
    value = static_cast<int>(s[0] == '-' ? -v : v);
    return true;
}

// Numbers read from markup (sizes, indents, angles) are kept within this many pixels or degrees,
// so that no sum of positions can overflow.
constexpr int kMaxMarkupNumber = 1 << 20;

// Limits both directions alike: 5000000 becomes 1048576 and -5000000 becomes -1048576.
int Bounded(int value) { return std::clamp(value, -kMaxMarkupNumber, kMaxMarkupNumber); }

enum class TParagraphAlign { Left, Right, Center };

// What a markup renderer keeps while it lays out lines: the working state of the tags, the line
// metrics and the hit flags.
struct TMarkupState {
    // DrawText flags, built once in Run and used for measuring and drawing alike, so that both
    // agree on the size of a run.
    unsigned format_ = 0;

    // The canvas tools as the caller had them. Closing tags go back to values from here, and Run
    // restores font and brush at the end.
    TFont entryFont_;
    TBrush entryBrush_;
    TColor entryBg_ = clNone;
    TParagraphAlign align_ = TParagraphAlign::Left;
    int indent_ = 0;
    int listLevel_ = 0;
    // Anchors begun so far, so the current one has the number anchorCount_. HoverAnchor counts the
    // same way from 1, while FocusAnchor counts from 0 and is compared after adding 1.
    int anchorCount_ = 0;
    bool inAnchor_ = false;
    std::string anchorValue_;
    bool sub_ = false, sup_ = false, shadow_ = false, hidden_ = false, error_ = false;
    // Colours saved by an opening tag for its closing tag. There is one slot per kind, not a
    // stack.
    TColor fontBg_ = clNone, paraBg_ = clNone, hiFont_ = clNone, hiBrush_ = clNone, hoverBrush_ = clNone,
           hoverFont_ = clNone;
    bool paraBand_ = false;
    // Width (S_) and height (U_) of the inline object being placed.
    int S_ = 0, U_ = 0;
    int pictureCounter_ = 0;
    int pictureUnderMouse_ = -1;
    TRect focus_;
    TRect hover_;
    // Set when the mouse is over a run of the open anchor; the closing tag then completes the
    // rectangle and reports the anchor.
    bool hoverPending_ = false;
    bool rotated_ = false;
    int savedEscapement_ = 0;

    // Line metrics and flags.
    int w_ = 0, h_ = 0, subDepth_ = 0, supHeight_ = 0, lift_ = 0;
    // Two ways to end a line: break_ set by a tag uses up that tag, whereas stop_ leaves the tag
    // in the text so that it opens the next line.
    bool textHit_ = false, objectHit_ = false, break_ = false, stop_ = false, itemSeen_ = false;
    // Decoded visible text of the line so far; its last character tells whether a line break is
    // allowed before the next run.
    std::string linePlain_;
};

// Inherits its working state as a base so that the whole state can be copied and put back in one
// assignment, apart from the two references.
class MarkupRenderer : private TMarkupState {
public:
    MarkupRenderer(TCanvas& canvas, TMarkupRender& m) : c_(canvas), m_(m) {}
    bool Run();

private:
    // Everything the measuring pass of a line changes, so that it can run again from the same
    // start: the working state, the canvas's tools, the rest of the markup and the results.
    struct TLineStart {
        TMarkupState state;
        TFont font;
        TBrush brush;
        TPen pen;
        std::string text;
        TMarkupRender results;
    };
    TLineStart LineStart(const std::string& text) const;
    void BackToLineStart(const TLineStart& start, std::string& text);
    // Where a line of width w_ begins in the rectangle r, by the paragraph's alignment and indent.
    int PlacedLeft(const TRect& r) const;
    // Takes one line off the front of text and returns the markup it used. The flags differ for a
    // hit test: its second pass has measure set, so nothing is drawn, but measuringPass clear, so
    // plain text is not collected twice.
    std::string RenderLine(std::string& text, TRect r, bool measure, bool measuringPass);
    void Tag(const std::string& text, TRect& r, TRect& dr, bool measure, bool measuringPass);
    void Image(const std::string& tag, const std::string& upper, TRect& r, TRect& dr, bool measure);
    void Control(const std::string& tag, TRect& r, TRect& dr, bool measure);
    THTMLPicture* FindPicture(const std::string& src);
    // An inline object of the size S x U starts the next line when it does not fit on a line
    // wide enough for it; else it takes its room.
    void Place(const TRect& r, TRect& dr) {
        if (r.Right - r.Left < w_ + S_ && S_ < r.Right - r.Left) {
            stop_ = true;
        } else {
            w_ += S_;
            dr.Left += S_;
            h_ = std::max(h_, U_);
        }
    }
    QPixmap ShellIcon(const std::string& source, bool large);
    int GhHeight() { return c_.TextHeight("gh"); }
    // clNone stands for a clear brush. BrushOrNone is the reverse, so a background saved with it
    // and set again here also survives when there was none.
    void SetBrush(TColor color) {
        if (color == clNone) {
            c_.Brush.Style = TBrushStyle::bsClear;
        } else {
            c_.Brush.Color = color;
            c_.Brush.Style = TBrushStyle::bsSolid;
        }
    }
    TColor BrushOrNone() const { return c_.Brush.Style == TBrushStyle::bsClear ? clNone : c_.Brush.Color; }
    void SetStyle(TFontStyles style, bool on) {
        c_.Font.Style = static_cast<TFontStyles>(on ? c_.Font.Style | style : c_.Font.Style & ~style);
    }

    TCanvas& c_;
    TMarkupRender& m_;
};

bool MarkupRenderer::Run() {
    m_.ControlRect = {};
    m_.ControlValue.clear();
    m_.ControlType.clear();
    // In a hit test ControlID is an input: Control compares it with each control's id to find that
    // control's place.
    if (!m_.HitTestOnly) m_.ControlID.clear();
    bool result = false;
    m_.ExtentX = m_.ExtentY = m_.AnchorCount = 0;
    m_.PlainText.clear();
    m_.FocusAnchorValue.clear();
    m_.AnchorUnderMouse = -1;
    c_.SetBkMode(true);
    // Form controls are drawn themed only while a theme is active (ExtXPVS), which is never the
    // case here: they are always drawn classic.

    entryFont_ = c_.Font;
    entryBrush_ = c_.Brush;
    entryBg_ = c_.Brush.Color;
    // Each pass carries its own font from line to line, because drawing applies styles and hover
    // colours that measuring skips.
    TFont measureFont = c_.Font;
    TFont drawFont = c_.Font;
    // Only unwrapped text is shortened with an ellipsis.
    format_ = DT_BOTTOM | DT_SINGLELINE | DT_EXPANDTABS | DT_EXTERNALLEADING | DT_NOPREFIX |
              (m_.WordWrap ? 0u : DT_END_ELLIPSIS);

    TRect r = m_.LayoutRect;
    r.Left += 1;
    std::string text = PrepareMarkupText(m_.Markup);
    while (!text.empty()) {
        c_.Font = measureFont;
        // The height of plain text in the current font is the least a line can have, so a line
        // holding nothing but a break still takes room.
        const int hb = GhHeight();
        h_ = hb;
        subDepth_ = supHeight_ = lift_ = 0;
        sub_ = sup_ = false;
        // Tags in the measuring pass move these on. The drawing pass meets the same tags again and
        // must start from the same values, or anchors, pictures and list levels would count twice.
        const bool inAnchor = inAnchor_;
        const std::string anchorValue = anchorValue_;
        const int pictures = pictureCounter_;
        const int anchors = anchorCount_;
        const int level = listLevel_;
        // The measuring pass hit-tests from the line's left: a line that an alignment or an indent
        // moves is measured again from where it is drawn (the same width, so the same line).
        std::optional<TLineStart> start;
        // A line starting at or below the mouse cannot be hit, so the copy of state and remaining
        // markup is spared there.
        if (!m_.MeasureOnly && r.Top < m_.MouseY &&
            (align_ != TParagraphAlign::Left || indent_ != 0 || text.find("<P") != std::string::npos ||
             text.find("<p") != std::string::npos))
            start = LineStart(text);
        std::string line = RenderLine(text, r, true, true);
        if (const int shift = PlacedLeft(r) - r.Left; start && shift != 0) {
            // The first measurement has consumed text and added to the results; both are taken
            // back before the line is measured at its shifted place.
            BackToLineStart(*start, text);
            line = RenderLine(text, {r.Left + shift, r.Top, r.Right + shift, r.Bottom}, true, true);
        }
        // Text is hit-tested while measuring; the drawing pass tests pictures and controls again.
        const bool measuredTextHit = textHit_;
        inAnchor_ = inAnchor;
        anchorValue_ = anchorValue;
        measureFont = c_.Font;

        TRect r2 = r;
        r2.Left = PlacedLeft(r);
        // The drawing box includes the script room: a height of 16 with a subscript depth of 4
        // gives 20.
        r2.Bottom = r2.Top + h_ + subDepth_ + supHeight_;

        if (!m_.MeasureOnly) {
            c_.Font = drawFont;
            anchorCount_ = anchors;
            listLevel_ = level;
            pictureCounter_ = pictures;
            // The metrics are not reset before this pass, so text standing ahead of a tall or
            // lifted picture is already drawn at the line's final height and lift.
            RenderLine(line, r2, m_.HitTestOnly, false);
            // The run was matched horizontally only, so the vertical band of the text is checked
            // here. With a bottom of 40, no lift and a text height of 16, the mouse must be at 25
            // to 39.
            if ((textHit_ || measuredTextHit) && r2.Bottom - lift_ - GhHeight() < m_.MouseY && m_.MouseY < r2.Bottom - lift_) result = true;
            // Pictures and controls have already checked their own vertical range.
            if (objectHit_) result = true;
            drawFont = c_.Font;
        }
        const int advance = h_ + subDepth_ + supHeight_;
        r.Top += advance;
        m_.ExtentY += advance;
        // Ends the layout when another plain line would not fit whole: at top 40 with height 16
        // and bottom 50, 56 is too far. Measuring goes on, as it needs the full height.
        if (r.Top + hb > m_.LayoutRect.Bottom && !m_.MeasureOnly) text.clear();
    }
    // Empty markup still counts as one line high.
    if (m_.ExtentY == 0) m_.ExtentY = GhHeight();
    m_.AnchorCount = anchorCount_;
    c_.Brush = entryBrush_;
    c_.Font = entryFont_;
    return result;
}

MarkupRenderer::TLineStart MarkupRenderer::LineStart(const std::string& text) const {
    // The first member takes just the TMarkupState part of this object; m_ is copied whole, with
    // the results gathered so far.
    return {*this, c_.Font, c_.Brush, c_.Pen, text, m_};
}

void MarkupRenderer::BackToLineStart(const TLineStart& start, std::string& text) {
    // Assigns the state base alone, as the reference members rule out assigning the whole object.
    static_cast<TMarkupState&>(*this) = start.state;
    c_.Font = start.font;
    c_.Brush = start.brush;
    c_.Pen = start.pen;
    text = start.text;
    // m_ refers to the caller's structure, so this also drops the plain text and hits written
    // there since the copy.
    m_ = start.results;
}

int MarkupRenderer::PlacedLeft(const TRect& r) const {
    int left = r.Left;
    if (align_ == TParagraphAlign::Right && r.Right - w_ > r.Left) left = r.Right - w_;
    if (align_ == TParagraphAlign::Center && r.Right - r.Left - w_ > 0) left = r.Left + (r.Right - r.Left - w_) / 2;
    return left + indent_;
}

std::string MarkupRenderer::RenderLine(std::string& text, TRect r, bool measure, bool measuringPass) {
    // While measuring, the depth is still 0. While drawing it is known, so ordinary text ends
    // above the subscript room: a bottom of 40 with depth 4 puts it at 36.
    r.Bottom -= subDepth_;
    w_ = 0;
    int trailingBlank = 0;
    break_ = stop_ = itemSeen_ = false;
    textHit_ = objectHit_ = false;
    TRect dr = r;
    linePlain_.clear();
    std::string consumed;
    int runs = 0;

    // A paragraph colour set on an earlier line has to be painted behind this one too, before its
    // text.
    if (paraBand_ && !measure) {
        c_.Pen.Color = c_.Brush.Color;
        c_.FillRect({m_.LayoutRect.Left, r.Top, m_.LayoutRect.Right, r.Top + h_});
    }

    while (!text.empty() && !break_ && !stop_) {
        // Cuts the next run at the nearer of a tag and, when wrapping, a blank, which stays with
        // its word: "ab cd<B>" yields "ab " and then "cd". Text starting with a tag gives g = 0.
        const std::size_t lt = text.find('<');
        const std::size_t sp = m_.WordWrap ? text.find(' ') : std::string::npos;
        std::size_t g;
        if (lt != std::string::npos && (sp == std::string::npos || sp > lt)) g = lt;
        else if (sp != std::string::npos) g = sp + 1;
        else g = text.size();
        // Decoding after the cut means that a '<' it produces is not taken for a tag. g still
        // counts undecoded characters.
        const std::string run = DecodeRunEntities(text.substr(0, g));

        if (g > 0) {
            const int t = c_.TextHeight(run);
            // Scripts shift by a quarter of their text height, so a height of 16 asks for 4 extra
            // pixels.
            if (sub_) subDepth_ = std::max(subDepth_, t / 4);
            if (sup_) supHeight_ = std::max(supHeight_, t / 4);
            h_ = std::max(h_, t);
            if (measuringPass) m_.PlainText += run;
            // Hidden text is dropped without joining the consumed markup, so the drawing pass does
            // not meet it. It is still part of the plain text.
            if (hidden_) {
                text.erase(0, g);
                continue;
            }
            int width = 0;
            if (measure) {
                dr = r;
                // DT_CALCRECT makes DrawText size the rectangle to the run instead of drawing.
                c_.DrawText(run, dr, format_ | DT_CALCRECT);
                width = dr.Right - dr.Left;
                w_ += width;
                // The run covers w_ - width to w_ from the line's left: after a run of 20 that
                // brings w_ to 50, a mouse at 30 to 50 is on it.
                const int mx = m_.MouseX - r.Left;
                if (w_ - width <= mx && mx <= w_ && inAnchor_) {
                    textHit_ = true;
                    // The line's height may still grow, so only its top is compared here; Run
                    // makes the full vertical check.
                    if (r.Top < m_.MouseY) {
                        m_.HitAnchor = anchorValue_;
                        hoverPending_ = true;
                    }
                }
            } else {
                // Text is aligned to the bottom of its box, so moving the bottom raises or lowers
                // the run.
                if (sup_) dr.Bottom -= supHeight_;
                if (sub_) dr.Bottom += subDepth_;
                dr.Bottom -= lift_;
                // A rotated run leaves its line's box, so it is not clipped to it (the canvas's
                // own clip still holds).
                const unsigned format = c_.Font.Escapement != 0 ? format_ | DT_NOCLIP : format_;
                // The shadow goes first, so that the text itself lies over it.
                if (shadow_) {
                    const TColor ink = c_.Font.Color;
                    c_.Font.Color = m_.ShadowColor;
                    TRect sr{dr.Left + m_.ShadowOffset, dr.Top + m_.ShadowOffset, dr.Right + m_.ShadowOffset,
                             dr.Bottom + m_.ShadowOffset};
                    c_.DrawText(run, sr, format);
                    c_.Font.Color = ink;
                }
                c_.DrawText(run, dr, format);
                TRect measured = dr;
                // Measures the drawn run to learn where it ended; the next run starts there.
                c_.DrawText(run, measured, format_ | DT_CALCRECT);
                dr.Right = measured.Right;
                if (inAnchor_ && anchorCount_ == m_.FocusAnchor + 1) m_.FocusAnchorValue = anchorValue_;
                if (error_) {
                    const TPen old = c_.Pen;
                    c_.Pen = TPen{clRed, 1, TPenStyle::psSolid};
                    // Draws a zigzag in steps of two pixels. The phase comes from x itself, so
                    // waves under neighbouring runs join: a run starting at 13 begins at x = 12
                    // with offset 2, one starting at 14 with offset 0.
                    int x = dr.Left & ~1;
                    int offset = x % 4 == 0 ? 2 : 0;
                    c_.MoveTo(x, r.Bottom + offset - 1);
                    while (x < dr.Right) {
                        offset = offset == 0 ? 2 : 0;
                        c_.LineTo(x + 2, r.Bottom + offset - 1);
                        x += 2;
                    }
                    c_.Pen = old;
                }
                dr.Left = dr.Right;
                dr.Right = r.Right;
                dr.Top = r.Top;
                dr.Bottom = r.Bottom;
            }
            const int lineWidth = r.Right - r.Left;
            // A run as wide as the whole line is accepted even when it overflows, since moving it
            // down would not help.
            bool fits = w_ < lineWidth || width >= lineWidth;
            // When the previous run did not end in a blank, this one continues the same word, as
            // in "foo<B>bar</B>", and must stay on its line.
            if (!fits && !linePlain_.empty() && linePlain_.back() != ' ') fits = true;
            linePlain_ += run;
            if (fits || !m_.WordWrap) {
                consumed += text.substr(0, g);
                text.erase(0, g);
                // Without wrapping, nothing after the run that crosses the right edge could be
                // seen, so the rest of the markup is dropped.
                if (!fits && measure && runs > 0) text.clear();
                trailingBlank = run.size() >= g && run[g - 1] == ' ' ? c_.TextWidth(" ") : 0;
            } else {
                // The run stays in text and opens the next line; its width is taken off this one
                // again.
                break_ = true;
                w_ -= width;
            }
            ++runs;
        }

        // A '<' with at most one character after it cannot be a tag. Dropping it lets the loop
        // end.
        if (!text.empty() && text[0] == '<' && text.size() <= 2) text.clear();
        if (!break_ && text.size() >= 3 && text[0] == '<') {
            Tag(text, r, dr, measure, measuringPass);
            // A tag that stopped the line is left for the next one. Otherwise it joins the
            // consumed markup, so that the drawing pass applies it too. An unclosed tag ends the
            // markup.
            if (!stop_) {
                const std::size_t close = text.find('>');
                if (close == std::string::npos) {
                    text.clear();
                } else {
                    consumed += text.substr(0, close + 1);
                    text.erase(0, close + 1);
                }
            }
        }
    }

    // A blank at the end does not count, so right-aligned and centred lines are placed by their
    // visible text.
    w_ -= trailingBlank;
    m_.ExtentX = std::max(m_.ExtentX, w_);
    // The focused anchor runs on into the next line: its frame is closed at this line's end and a
    // new one begins at the left.
    if (!measure && inAnchor_ && anchorCount_ == m_.FocusAnchor + 1) {
        focus_.Right = dr.Left;
        focus_.Bottom = dr.Bottom;
        c_.DrawFocusRect({focus_.Left - 1, focus_.Top, focus_.Right + 1, focus_.Bottom});
        focus_.Left = r.Left + 1;
        focus_.Top = focus_.Bottom;
    }
    return consumed;
}

// Applies the tag at the front of text without removing it; RenderLine does that afterwards. What
// changes sizes or positions must happen in both passes, while steps under !measure belong to
// drawing.
void MarkupRenderer::Tag(const std::string& text, TRect& r, TRect& dr, bool measure, bool measuringPass) {
    const std::size_t close = text.find('>');
    const std::string tag = close == std::string::npos ? text : text.substr(0, close + 1);
    const std::string upper = UpperCase1252(tag);
    using T = TMarkupTag;
    switch (IdentifyTag(text, 0)) {
        case T::Anchor: {
            // Before the increment the count equals this anchor's index from 0, which is how
            // FocusAnchor counts.
            if (!measure && anchorCount_ == m_.FocusAnchor) {
                focus_.Left = dr.Left;
                focus_.Top = dr.Top;
            }
            ++anchorCount_;
            const bool hovered = m_.HoverAnchor == anchorCount_;
            // With HoverOnly set, just the anchor under the mouse gets the link look.
            if ((!m_.HoverOnly || hovered) && !measure) {
                SetStyle(fsUnderline, true);
                if (m_.HoverBackColor != clNone) {
                    hoverBrush_ = BrushOrNone();
                    SetBrush(m_.HoverBackColor);
                }
                if (m_.HoverTextColor != clNone) {
                    hoverFont_ = c_.Font.Color;
                    c_.Font.Color = m_.HoverTextColor;
                }
            }
            if (!m_.Selected && !(m_.HoverTextColor != clNone && m_.HoverOnly && hovered)) c_.Font.Color = m_.AnchorColor;
            anchorValue_ = FirstQuotedValue(tag);
            inAnchor_ = true;
            hover_.Left = r.Left + w_;
            hover_.Top = r.Top;
            break;
        }
        case T::AnchorEnd:
            if ((!m_.HoverOnly || m_.HoverAnchor == anchorCount_) && !measure) {
                SetStyle(fsUnderline, false);
                if (m_.HoverBackColor != clNone) SetBrush(hoverBrush_);
                if (m_.HoverTextColor != clNone) c_.Font.Color = hoverFont_;
            }
            if (!m_.Selected) c_.Font.Color = entryFont_.Color;
            inAnchor_ = false;
            if (hoverPending_) {
                hover_.Bottom = r.Bottom;
                hover_.Right = r.Left + w_;
                // An anchor that began on an earlier line is reported with its part on this line
                // only.
                if (hover_.Top != r.Top) {
                    hover_.Left = r.Left;
                    hover_.Top = r.Top;
                }
                m_.AnchorUnderMouseRect = hover_;
                m_.AnchorUnderMouse = anchorCount_;
                hoverPending_ = false;
            }
            if (anchorCount_ == m_.FocusAnchor + 1) {
                focus_.Right = dr.Left;
                focus_.Bottom = dr.Bottom - lift_;
                // The frame is as high as the text, not the line, which a picture may have made
                // taller. It is widened by a pixel on both sides.
                focus_.Top = focus_.Bottom - GhHeight();
                focus_.Left -= 1;
                focus_.Right += 1;
                if (!measure) c_.DrawFocusRect(focus_);
            }
            break;
        case T::Bold: SetStyle(fsBold, true); break;
        case T::BoldEnd: SetStyle(fsBold, false); break;
        case T::Italic: SetStyle(fsItalic, true); break;
        case T::ItalicEnd: SetStyle(fsItalic, false); break;
        case T::Underline: SetStyle(fsUnderline, true); break;
        case T::UnderlineEnd: SetStyle(fsUnderline, false); break;
        case T::Strike: SetStyle(fsStrikeOut, true); break;
        case T::StrikeEnd: SetStyle(fsStrikeOut, false); break;
        case T::Break:
            break_ = true;
            if (measuringPass) m_.PlainText += '\r';
            break;
        case T::Blink:
            // In the off phase the text is drawn in the background colour, so it keeps its room
            // and the line does not jump.
            if (!m_.BlinkOn) c_.Font.Color = entryBg_;
            break;
        case T::BlinkEnd: c_.Font.Color = entryFont_.Color; break;
        case T::Body:
            if (measure) break;
            if (upper.find("BACKGROUND") != std::string::npos) {
                THTMLPicture* pic = FindPicture(TagAttribute(tag, "BACKGROUND"));
                // The sizes are the steps of the tiling loops below, which would not end with a
                // step of 0.
                if (pic && !pic->Empty() && pic->Width() > 0 && pic->Height() > 0) {
                    const TRect& lr = m_.LayoutRect;
                    QPainter& painter = c_.Painter();
                    painter.save();
                    // Tiles may run past the edge: in a width of 100, tiles of 30 start at 0, 30,
                    // 60 and 90, and the last is cut.
                    c_.SetClipRect(lr);
                    for (int y = lr.Top; y < lr.Bottom; y += pic->Height())
                        for (int x = lr.Left; x < lr.Right; x += pic->Width())
                            pic->Draw(c_, {x, y, x + pic->Width(), y + pic->Height()});
                    painter.restore();
                }
            }
            if (bool found = false; (void)TagAttribute(tag, "BGCOLOR", &found), found) {
                const std::string value = TagAttribute(tag, "BGCOLOR");
                TColor color = clNone;
                if (Contains(value, "CL")) color = ColorFromName(LowerCase1252(value));
                else if (Contains(value, "#")) color = ColorFromHex(value);
                else break;
                SetBrush(color);
                // Makes the body colour the one a closing font tag returns to.
                fontBg_ = c_.Brush.Color;
                const TColor pen = c_.Pen.Color;
                c_.Pen.Color = color;
                c_.Rectangle(m_.LayoutRect);
                c_.Pen.Color = pen;
            }
            break;
        case T::Control: Control(tag, r, dr, measure); break;
        case T::Error:
            if (!measure) error_ = true;
            break;
        case T::ErrorEnd:
            if (!measure) error_ = false;
            break;
        case T::Font: {
            bool found = false;
            const std::string face = TagAttribute(tag, "FACE", &found);
            if (found) c_.Font.Name = face;
            // The leading blank keeps this from finding the COLOR inside BGCOLOR.
            const std::string color = TagAttribute(tag, " COLOR", &found);
            if (found && !m_.Selected) c_.Font.Color = MarkupColor(color);
            const std::string bg = TagAttribute(tag, "BGCOLOR", &found);
            if (found && !measure && !m_.Selected) {
                fontBg_ = BrushOrNone();
                SetBrush(MarkupColor(bg));
            }
            const int size = FontSizeAttribute(upper, found);
            if (found) c_.Font.SetSize(size);
            break;
        }
        case T::FontEnd:
            // Returns to the entry font, not to an enclosing font tag, so nested font tags do not
            // regain the outer face or size.
            c_.Font.Name = entryFont_.Name;
            c_.Font.SetHeight(entryFont_.Height());
            if (!measure && !m_.Selected) {
                c_.Font.Color = entryFont_.Color;
                SetBrush(fontBg_);
            }
            break;
        case T::Highlight:
            // Highlighting changes colours alone, so measuring can skip it.
            if (measure) break;
            hiFont_ = c_.Font.Color;
            hiBrush_ = BrushOrNone();
            SetBrush(clHighlight);
            c_.Font.Color = clHighlightText;
            break;
        case T::HighlightEnd:
            if (measure) break;
            c_.Font.Color = hiFont_;
            SetBrush(hiBrush_);
            break;
        case T::Rule:
            break_ = true;
            if (!measure) {
                const TPen old = c_.Pen;
                c_.Pen = TPen{clBlack, 1, TPenStyle::psSolid};
                c_.MoveTo(r.Left, dr.Bottom + 1);
                c_.LineTo(r.Right, dr.Bottom + 1);
                c_.Pen = old;
            }
            break;
        case T::Indent: {
            int n = 0;
            // The position counts from the left and only moves forward: with 25 pixels used,
            // x="40" jumps to 40, while with 60 used it is ignored. Text that is not a whole
            // number is ignored too.
            if (StrictInteger(QuotedValueAfterLetter(tag, 'x'), n) && w_ < (n = Bounded(n))) {
                w_ = n;
                dr.Left = m_.LayoutRect.Left + n;
            }
            break;
        }
        case T::Image: Image(tag, upper, r, dr, measure); break;
        case T::ListItem:
            w_ += listLevel_ * 12;
            // A second item on the same line is put off to the next one.
            if (itemSeen_) {
                stop_ = true;
                break;
            }
            itemSeen_ = true;
            // At level 2 the mark stands 12 pixels in and the text 12 further, matching the 24
            // added to w_ above.
            dr.Left += (listLevel_ - 1) * 12;
            if (!measure) {
                const std::string face = c_.Font.Name;
                c_.Font.Name = "Symbol";
                TRect br = dr;
                c_.DrawText(listLevel_ % 2 == 1 ? "\xB7" : "o", br, DT_NOPREFIX);
                c_.Font.Name = face;
            }
            dr.Left += 12;
            break;
        case T::ListItemEnd: break_ = true; break;
        case T::Paragraph: {
            bool found = false;
            const std::string alignValue = TagAttribute(tag, "ALIGN", &found);
            // Alignment and indent also apply to the line being measured, because Run places it
            // afterwards. They last beyond the closing tag until another paragraph tag changes
            // them.
            if (found) {
                if (Contains(alignValue, "RIGHT")) align_ = TParagraphAlign::Right;
                if (Contains(alignValue, "LEFT")) align_ = TParagraphAlign::Left;
                if (Contains(alignValue, "CENTER")) align_ = TParagraphAlign::Center;
            }
            const std::string indent = TagAttribute(tag, "INDENT", &found);
            if (found) indent_ = Bounded(LeadingInteger(indent));
            const std::string bg = TagAttribute(tag, "BGCOLOR", &found);
            if (found && !measure) {
                // An empty BGCOLOR asks for no background, which SetBrush turns into a clear
                // brush.
                const TColor color = bg.empty() ? clNone : MarkupColor(bg);
                paraBand_ = true;
                paraBg_ = BrushOrNone();
                SetBrush(color);
                c_.Pen.Color = color;
                c_.FillRect({m_.LayoutRect.Left, r.Top, m_.LayoutRect.Right, r.Bottom});
            }
            break;
        }
        case T::ParagraphEnd:
            break_ = true;
            if (!measure) {
                SetBrush(paraBg_);
                paraBand_ = false;
            }
            break;
        case T::Rotate:
            // A second rotation before the closing tag must not overwrite the angle saved by the
            // first.
            if (!rotated_) savedEscapement_ = c_.Font.Escapement;
            // Escapement is in tenths of a degree: an angle of 450 becomes 90 and is stored as
            // 900.
            c_.Font.Escapement = Bounded(LeadingInteger(QuotedValueAfterLetter(tag, 'a'))) % 360 * 10;
            rotated_ = true;
            break;
        case T::RotateEnd:
            if (rotated_) c_.Font.Escapement = savedEscapement_;
            rotated_ = false;
            break;
        case T::Shadow: shadow_ = true; break;
        case T::ShadowEnd: shadow_ = false; break;
        case T::Sub: sub_ = true; break;
        case T::Sup: sup_ = true; break;
        case T::SubSupEnd: sub_ = sup_ = false; break;
        case T::List:
            ++listLevel_;
            break_ = true;
            break;
        case T::ListEnd:
            // The level never drops below 0; a closing tag without an open list ends underlining
            // instead.
            if (listLevel_ > 0) --listLevel_;
            else SetStyle(fsUnderline, false);
            break;
        case T::Hidden: hidden_ = true; break;
        case T::HiddenEnd: hidden_ = false; break;
        case T::Unknown: break;
    }
}

THTMLPicture* MarkupRenderer::FindPicture(const std::string& src) {
    // A source without a colon is a name in the picture list. One with "://" is looked up in the
    // cache and loaded on first use. Anything else, such as a drive path, gives no picture.
    if (src.find(':') == std::string::npos) return m_.Pictures ? m_.Pictures->PictureByName(src) : nullptr;
    if (src.find("://") == std::string::npos || !m_.PictureCache) return nullptr;
    THTMLPicture* pic = m_.PictureCache->PictureBySource(src);
    if (!pic) {
        pic = m_.PictureCache->NewPicture();
        // Image reads the picture's size directly after this call, so loading has to finish here.
        pic->Asynchronous = false;
        try {
            pic->LoadFromSource(src);
        } catch (const std::exception&) {
            // A picture that cannot be loaded is not drawn and takes no room.
        }
        // Reached after a failed load too, so such a picture also carries its source as ID.
        pic->ID = src;
    }
    return pic;
}

QPixmap MarkupRenderer::ShellIcon(const std::string& source, bool large) {
    QFileIconProvider provider;
    QIcon icon;
    int number = 0;
    // An empty source leaves the number at 0 and gives icon 0. Numbers are range-checked before
    // the cast to the enum; any other text is taken as a file path.
    if (source.empty() || StrictInteger(source, number)) {
        if (number < 0 || number >= kShellIconCount) return {};
        icon = provider.icon(static_cast<QFileIconProvider::IconType>(number));
    } else {
        icon = provider.icon(QFileInfo(ToQString(source)));
    }
    const int size = large ? 32 : 16;
    return icon.isNull() ? QPixmap() : icon.pixmap(size, size);
}

void MarkupRenderer::Image(const std::string& tag, const std::string& upper, TRect& r, TRect& dr, bool measure) {
    ++pictureCounter_;
    std::string src = TagAttribute(tag, "SRC");
    // The hit test further down records the picture under the mouse while measuring. The drawing
    // pass counts pictures from the same start, so it recognises that picture and shows the ALT
    // one.
    if (Contains(upper, "ALT") && pictureUnderMouse_ == pictureCounter_) src = TagAttribute(tag, "ALT");
    const int width = Bounded(LeadingInteger(TagAttribute(tag, "WIDTH")));
    const int height = Bounded(LeadingInteger(TagAttribute(tag, "HEIGHT")));
    S_ = U_ = 0;
    const int dpiX = c_.PixelsPerInchX();
    const int dpiY = c_.PixelsPerInchY();

    if (Contains(src, "IDX:")) {
        src.erase(0, 4);
        const int n = LeadingInteger(src);
        if (m_.ImageList && n >= 0 && n < m_.ImageList->Count()) {
            const int iw = m_.ImageList->Width();
            const int ih = m_.ImageList->Height();
            // The room taken follows the canvas resolution: an image 16 wide takes 24 at 144 dpi.
            S_ = MulDiv(iw, dpiX, 96);
            U_ = MulDiv(ih, dpiY, 96);
            if (!measure && !m_.Printing) {
                m_.ImageList->Draw(c_, dr.Left, dr.Top, n, true);
            } else if (!measure) {
                const TRect target{dr.Left, dr.Top, dr.Left + static_cast<int>(std::lround(iw * m_.PrintScale)),
                                   dr.Top + static_cast<int>(std::lround(ih * m_.PrintScale))};
                c_.StretchDraw(target, m_.ImageList->Image(n));
            }
        }
    } else if (Contains(src, "SSYS:") || Contains(src, "LSYS:")) {
        const bool large = Contains(src, "LSYS:");
        src.erase(0, 5);
        const QPixmap icon = ShellIcon(src, large);
        if (!icon.isNull()) {
            if (!measure) {
                if (m_.Printing)
                    c_.StretchDraw({dr.Left, dr.Top, dr.Left + static_cast<int>(std::lround(icon.width() * m_.PrintScale)),
                                    dr.Top + static_cast<int>(std::lround(icon.height() * m_.PrintScale))},
                                   icon.toImage());
                else c_.Draw(dr.Left, dr.Top, icon.toImage());
            }
            S_ = MulDiv(icon.width(), dpiX, 96);
            U_ = MulDiv(icon.height(), dpiY, 96);
        }
    } else if (THTMLPicture* pic = FindPicture(src); pic && !pic->Empty()) {
        // Both sizes must be at least 1 to count; otherwise the picture keeps its own.
        const bool ownSize = width < 1 || height < 1;
        if (!measure) {
            if (ownSize) {
                // Clears the full picture area first, because a frame of an animation may cover
                // just part of it and leave the last one showing.
                if (pic->CountGIFFrames() > 1) {
                    const TBrush oldBrush = c_.Brush;
                    const TPen oldPen = c_.Pen;
                    SetBrush(entryBg_);
                    c_.Pen.Color = entryBg_;
                    c_.Rectangle(dr.Left, dr.Top, dr.Left + pic->ShownWidth(), dr.Top + pic->ShownHeight());
                    c_.Brush = oldBrush;
                    c_.Pen = oldPen;
                }
                const int x = dr.Left + pic->FrameInfo().left;
                const int y = dr.Top + pic->FrameInfo().top;
                // Stretching is switched off for this draw alone and then put back, as the picture
                // object is shared.
                const bool stretch = pic->Stretch;
                pic->Stretch = false;
                pic->Draw(c_, {x, y, x + pic->Width(), y + pic->Height()});
                pic->Stretch = stretch;
            } else {
                pic->Stretch = true;
                pic->Draw(c_, {dr.Left, dr.Top, dr.Left + width, dr.Top + height});
            }
        }
        S_ = MulDiv(ownSize ? pic->ShownWidth() : width, dpiX, 96);
        U_ = MulDiv(ownSize ? pic->ShownHeight() : height, dpiY, 96);
    }

    // The object stands w_ from the line's left while measuring, at dr.Left while drawing.
    const int x0 = measure ? w_ : dr.Left - r.Left;
    const int mx = m_.MouseX - r.Left;
    if (x0 < mx && mx < x0 + S_ && dr.Top < m_.MouseY && m_.MouseY < dr.Top + U_ && inAnchor_) {
        objectHit_ = true;
        m_.HitAnchor = anchorValue_;
        pictureUnderMouse_ = pictureCounter_;
    }
    // Comes after the hit test, since it moves w_ and dr past the object.
    Place(r, dr);
    if (Contains(upper, "ALIGN")) {
        // h_ now includes the picture: at a line height of 40 with text of 16, "TOP" raises the
        // text by 24 and "MIDDLE" by 12.
        if (Contains(upper, "\"TOP")) lift_ = h_ - GhHeight();
        else if (Contains(upper, "\"MIDDLE")) lift_ = (h_ - GhHeight()) / 2;
    }
}

void MarkupRenderer::Control(const std::string& tag, TRect& r, TRect& dr, bool measure) {
    std::string type, id, value, widthText, prop;
    ParseControlTag(tag.size() > 8 ? tag.substr(8) : std::string(), type, id, value, widthText, prop);
    int cw = 0;
    const bool sized = !widthText.empty() && StrictInteger(widthText, cw);
    cw = Bounded(cw);
    const bool box = type == "CHECK" || type == "RADIO";
    // A control without a whole-number width takes no room and is not drawn (check boxes and
    // radio buttons are always 16 wide).
    S_ = U_ = 0;
    if (sized) {
        S_ = cw;
        U_ = GhHeight() + 6;
    }
    if (!measure && (sized || box)) {
        const TPen oldPen = c_.Pen;
        const TBrush oldBrush = c_.Brush;
        c_.Pen = TPen{clGray, 1, TPenStyle::psSolid};
        c_.Brush.Style = TBrushStyle::bsClear;
        const int x0 = dr.Left;
        const int yb = dr.Bottom;
        const int lh = h_;
        // Reads S_ and U_ when called, so the button branch sets its height of 24 first.
        auto hot = [&] {
            return x0 - 2 < m_.MouseX && m_.MouseX < x0 + S_ - 2 && yb - U_ - 2 < m_.MouseY && m_.MouseY < yb - 2;
        };
        const bool ticked = UpperCase1252(value) == "TRUE";
        if (type == "EDIT" || type == "PASSWORD" || type == "MASK") {
            c_.Rectangle(x0, yb - lh + 3, x0 + cw, yb + 1);
            TRect tr{x0 + 2, yb - lh + 4, x0 + cw, yb};
            c_.DrawText(type == "PASSWORD" ? PasswordMask(value) : value, tr, DT_NOPREFIX);
        } else if (type == "COMBO") {
            U_ = 25;
            c_.Rectangle(x0, yb - lh + 3, x0 + cw, yb + 1);
            TRect tr{x0 + 2, yb - lh + 6, x0 + cw - 17, yb};
            c_.DrawText(value, tr, DT_NOPREFIX);
            c_.DrawFrameControl({x0 + cw - 19, yb - lh + 6, x0 + cw - 3, yb - 2}, DFC_SCROLL, DFCS_SCROLLCOMBOBOX);
        } else if (type == "CHECK") {
            S_ = U_ = cw = 16;
            c_.DrawFrameControl({x0 + 2, yb - 15, x0 + 15, yb}, DFC_BUTTON,
                                DFCS_BUTTONCHECK | DFCS_FLAT | (ticked ? DFCS_CHECKED : 0));
        } else if (type == "RADIO") {
            S_ = U_ = cw = 16;
            c_.DrawFrameControl({x0 + 2, yb - 14, x0 + 14, yb}, DFC_BUTTON,
                                DFCS_BUTTONRADIO | DFCS_FLAT | (ticked ? DFCS_CHECKED : 0));
        } else if (type == "BUTTON") {
            U_ = 24;
            const TRect face{x0 + 2, yb - 20, x0 + cw - 2, yb};
            c_.DrawFrameControl(face, DFC_BUTTON, DFCS_BUTTONPUSH | (hot() && m_.MouseDown ? DFCS_PUSHED : 0));
            TRect tr{face.Left + 2, face.Top + 2, face.Right - 2, face.Bottom - 2};
            c_.DrawText(value, tr, DT_CENTER | DT_NOPREFIX);
        }
        c_.Pen = oldPen;
        c_.Brush = oldBrush;
    }
    // The drawing branch sets heights of its own, which measuring never sees. Setting the final
    // sizes here gives the control the same room in both passes.
    if (type == "BUTTON" && sized) U_ = 18;
    if (type == "COMBO" && sized) U_ = 25;
    if (box) S_ = U_ = 16;

    const int x0 = measure ? w_ : dr.Left - r.Left;
    const int mx = m_.MouseX - r.Left;
    // Besides the mouse, a hit test can look for a control by the id the caller has set, which
    // yields its rectangle and value wherever the mouse is. Unlike a picture, a control needs no
    // surrounding anchor.
    if ((x0 < mx && mx < x0 + S_ && dr.Top < m_.MouseY && m_.MouseY < dr.Top + U_) ||
        (m_.HitTestOnly && m_.ControlID == id)) {
        objectHit_ = true;
        // A fixed anchor value marks the hit as a control; its details are in the Control fields.
        m_.HitAnchor = "ctrl";
        pictureUnderMouse_ = pictureCounter_;
        m_.ControlRect = {r.Left + x0, dr.Top, r.Left + x0 + S_, dr.Top + U_};
        m_.ControlValue = value;
        m_.ControlID = id;
        m_.ControlType = type;
    }
    Place(r, dr);
}

}  // namespace

// The renderer lives for this one call, so no tag state carries over to the next; returns true
// when the text or an object was hit.
bool RenderMarkupText(TCanvas& canvas, TMarkupRender& m) {
    MarkupRenderer renderer(canvas, m);
    return renderer.Run();
}

}  // namespace components

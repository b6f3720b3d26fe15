/*
 * Turns a rectangle of grid cells into a run of consecutive component images and builds cells
 * again from such a run. WriteCellStream emits a header, then for a cell with text or properties a
 * cell image, optionally followed by a property image, a graphic image and a carrier with the
 * graphic's data. ReadCellStream takes them in the same order, because just the HasProp and
 * HasGraphic flags and the cell type tell it which image comes next. Enumerations travel as names,
 * so the name tables serve both directions. Input whose structure the reader does not recognise
 * ends in EStreamReadError.
 */
#include "cell_stream.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <unordered_set>

#include "ExtObj.h"

namespace components {

// ---- Values and images -------------------------------------------------------------------------

const TImageValue* TComponentImage::Find(const std::string& name) const {
    // The first match wins when a name occurs twice. The pointer refers into Properties, so it is
    // valid just as long as the image lives unchanged.
    for (const TImageProperty& p : Properties)
        if (p.Name == name) return &p.Value;
    // Null means the property is absent, which the Props accessors turn into a default value.
    return nullptr;
}

// Builds the 80-bit extended format by hand: eight mantissa bytes, low byte first, with an
// explicit leading one bit, then sign and a 15-bit exponent biased by 16383. For 1.0, frexp gives
// m = 0.5 and e = 1, so the exponent is 0x3FFF, the mantissa is 2^63 and the bytes are seven
// zeros, 80, FF, 3F.
void DoubleToExtended(double value, uint8_t out[10]) {
    std::memset(out, 0, 10);
    // signbit, unlike a comparison with zero, also sees the sign of -0.0.
    uint16_t sign = std::signbit(value) ? 0x8000 : 0;
    uint16_t exponent = 0;
    uint64_t mantissa = 0;
    if (std::isnan(value)) {
        exponent = 0x7FFF;
        mantissa = 0xC000000000000000ull;
    } else if (std::isinf(value)) {
        exponent = 0x7FFF;
        mantissa = 0x8000000000000000ull;
    } else if (value != 0) {
        int e = 0;
        const double m = std::frexp(std::fabs(value), &e);  // m in [0.5, 1)
        // frexp scales to [0.5, 1) but the format's significand lies in [1, 2), hence e - 1. The
        // wider exponent range also holds the smallest subnormal double as a normal number, so the
        // sum stays positive.
        exponent = static_cast<uint16_t>(e - 1 + 16383);
        // A double has at most 53 significant bits, so scaling m by 2^64 gives a whole number
        // below 2^64 with its top bit set, and the cast loses nothing.
        mantissa = static_cast<uint64_t>(std::ldexp(m, 64));
    }
    for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(mantissa >> (8 * i));
    const uint16_t se = static_cast<uint16_t>(sign | exponent);
    out[8] = static_cast<uint8_t>(se & 0xFF);
    out[9] = static_cast<uint8_t>(se >> 8);
}

// Reverses DoubleToExtended. Values that came from a double return exactly; a mantissa with more
// than 53 significant bits is rounded by the conversion.
double ExtendedToDouble(const uint8_t in[10]) {
    uint64_t mantissa = 0;
    for (int i = 7; i >= 0; --i) mantissa = (mantissa << 8) | in[i];
    const uint16_t se = static_cast<uint16_t>(in[8] | (in[9] << 8));
    const bool negative = (se & 0x8000) != 0;
    const int exponent = se & 0x7FFF;
    double v = 0;
    if (exponent == 0x7FFF) {
        // The shift drops the explicit integer bit, so just the fraction bits decide: zero means
        // infinity, anything else means not a number.
        v = (mantissa << 1) == 0 ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
    } else if (mantissa != 0) {
        // The mantissa is taken as a 64-bit integer, so 63 is subtracted to put the binary point
        // behind its top bit: for 1.0 this is 2^63 * 2^(16383 - 16383 - 63) = 1. A zero exponent
        // field scales like 1, as the format defines for denormals.
        v = std::ldexp(static_cast<double>(mantissa), (exponent == 0 ? 1 : exponent) - 16383 - 63);
    }
    return negative ? -v : v;
}

// The length takes one byte, so text beyond 255 bytes is cut. An empty string is a single zero
// byte, which doubles as the end mark of property lists and sets.
void TComponentImageWriter::ShortString(const std::string& s) {
    const std::size_t n = std::min<std::size_t>(s.size(), 255);
    out_ += static_cast<char>(n);
    out_.append(s, 0, n);
}

// Writes the low bytes first. Negative numbers arrive as wrapped unsigned values, and their low
// bytes are the two's complement form: -2 in two bytes is FE FF.
void TComponentImageWriter::Le(uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out_ += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Starts an image with the signature, the class name and an empty component name. Properties may
// follow until End, in the layout ReadImage expects.
void TComponentImageWriter::Begin(const std::string& className) {
    out_ += "TPF0";
    ShortString(className);
    ShortString("");
}

// The first zero ends the property list, being an empty property name; the second ends the empty
// list of child components. ReadImage consumes both.
void TComponentImageWriter::End() {
    out_ += '\0';
    out_ += '\0';
}

// Picks the narrowest of three widths: 127 takes one byte, 128 takes two and 40000 takes four. The
// widest form keeps 32 bits, so callers must pass values that fit in them.
void TComponentImageWriter::Integer(const std::string& name, int64_t value) {
    ShortString(name);
    if (value >= -128 && value <= 127) {
        Tag(TValueTag::vaInt8);
        Le(static_cast<uint64_t>(value), 1);
    } else if (value >= -32768 && value <= 32767) {
        Tag(TValueTag::vaInt16);
        Le(static_cast<uint64_t>(value), 2);
    } else {
        Tag(TValueTag::vaInt32);
        Le(static_cast<uint64_t>(value), 4);
    }
}

// Up to 255 bytes the length takes one byte, from 256 on it takes four. Unlike ShortString, the
// text itself is not cut.
void TComponentImageWriter::String(const std::string& name, const std::string& value) {
    ShortString(name);
    if (value.size() < 256) {
        Tag(TValueTag::vaString);
        out_ += static_cast<char>(value.size());
    } else {
        Tag(TValueTag::vaLString);
        Le(value.size(), 4);
    }
    out_ += value;
}

void TComponentImageWriter::Boolean(const std::string& name, bool value) {
    ShortString(name);
    Tag(value ? TValueTag::vaTrue : TValueTag::vaFalse);
}

void TComponentImageWriter::Ident(const std::string& name, const std::string& ident) {
    ShortString(name);
    Tag(TValueTag::vaIdent);
    ShortString(ident);
}

// The elements have no count; an empty name closes the set. An empty element would therefore end
// it early and leave the rest to be read as properties.
void TComponentImageWriter::Set(const std::string& name, const std::vector<std::string>& elements) {
    ShortString(name);
    Tag(TValueTag::vaSet);
    for (const std::string& e : elements) ShortString(e);
    ShortString("");
}

void TComponentImageWriter::Extended(const std::string& name, double value) {
    ShortString(name);
    Tag(TValueTag::vaExtended);
    uint8_t b[10];
    DoubleToExtended(value, b);
    out_.append(reinterpret_cast<const char*>(b), 10);
}

void TComponentImageWriter::Binary(const std::string& name, const std::string& bytes) {
    ShortString(name);
    Tag(TValueTag::vaBinary);
    Le(bytes.size(), 4);
    out_ += bytes;
}

// Each line carries its own tag and length, so lines may be empty or hold line breaks. The closing
// mark takes the place where the tag of a further line would stand.
void TComponentImageWriter::StringList(const std::string& name, const std::vector<std::string>& lines) {
    ShortString(name);
    Tag(TValueTag::vaList);
    for (const std::string& line : lines) {
        if (line.size() < 256) {
            Tag(TValueTag::vaString);
            out_ += static_cast<char>(line.size());
        } else {
            Tag(TValueTag::vaLString);
            Le(line.size(), 4);
        }
        out_ += line;
    }
    Tag(TValueTag::vaNull);
}

void TComponentImageWriter::Nil(const std::string& name) {
    ShortString(name);
    Tag(TValueTag::vaNil);
}

uint8_t TComponentImageReader::Byte() {
    if (pos_ >= size_) throw EStreamReadError();
    return p_[pos_++];
}

// pos_ does not pass size_, so subtracting is free of wrap-around, where adding bytes to pos_
// could overflow.
uint64_t TComponentImageReader::Le(int bytes) {
    if (size_ - pos_ < static_cast<std::size_t>(bytes)) throw EStreamReadError();
    uint64_t v = 0;
    // Runs from the highest byte down so that the first byte in the stream ends up lowest, the
    // mirror of the writer's Le.
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p_[pos_ + static_cast<std::size_t>(i)];
    pos_ += static_cast<std::size_t>(bytes);
    return v;
}

std::string TComponentImageReader::Bytes(std::size_t n) {
    // The check comes before the string is built, so a huge length from a damaged stream fails
    // here instead of asking for that much memory.
    if (n > size_ - pos_) throw EStreamReadError();
    std::string s(reinterpret_cast<const char*>(p_ + pos_), n);
    pos_ += n;
    return s;
}

std::string TComponentImageReader::ShortString() { return Bytes(Byte()); }

// Reads a tag and then the payload that belongs to it. Integers and booleans end up in Int,
// strings, identifiers and binary data in Text, sets and lists in Items, so users must look at Tag
// before they choose a field.
TImageValue TComponentImageReader::Value(int depth) {
    TImageValue v;
    v.Tag = static_cast<TValueTag>(Byte());
    switch (v.Tag) {
        // The cast to the signed type of the same width restores the sign: the byte FF becomes -1,
        // not 255.
        case TValueTag::vaInt8: v.Int = static_cast<int8_t>(Le(1)); break;
        case TValueTag::vaInt16: v.Int = static_cast<int16_t>(Le(2)); break;
        case TValueTag::vaInt32: v.Int = static_cast<int32_t>(Le(4)); break;
        case TValueTag::vaExtended: {
            const std::string b = Bytes(10);
            v.Real = ExtendedToDouble(reinterpret_cast<const uint8_t*>(b.data()));
            break;
        }
        case TValueTag::vaString: v.Text = ShortString(); break;
        case TValueTag::vaLString:
        case TValueTag::vaBinary: v.Text = Bytes(static_cast<std::size_t>(Le(4))); break;
        case TValueTag::vaIdent: v.Text = ShortString(); break;
        case TValueTag::vaFalse: v.Int = 0; break;
        case TValueTag::vaTrue: v.Int = 1; break;
        case TValueTag::vaNil: break;
        case TValueTag::vaSet:
            for (;;) {
                std::string e = ShortString();
                if (e.empty()) break;
                v.Items.push_back(std::move(e));
            }
            break;
        case TValueTag::vaList:
            // A list may not hold another list. This also bounds the recursion to one level,
            // whatever the stream contains.
            if (depth > 0) throw EStreamReadError();
            for (;;) {
                if (pos_ >= size_) throw EStreamReadError();
                // The byte is looked at without being consumed, because if it is not the end mark
                // it is the tag of the next item, which the nested Value call has to read itself.
                if (p_[pos_] == 0) {
                    ++pos_;
                    break;
                }
                TImageValue item = Value(depth + 1);
                if (item.Tag != TValueTag::vaString && item.Tag != TValueTag::vaLString) throw EStreamReadError();
                v.Items.push_back(std::move(item.Text));
            }
            break;
        // The length of an unknown kind of value cannot be known, so it cannot be skipped and the
        // read has to stop.
        default: throw EStreamReadError();
    }
    return v;
}

// Reads one image and leaves the position right behind it, where the next image begins. The class
// name is returned but not compared; the callers here tell images apart by their order and check
// the property names through Props.
TComponentImage TComponentImageReader::ReadImage() {
    if (Bytes(4) != "TPF0") throw EStreamReadError();
    TComponentImage image;
    image.ClassName = ShortString();
    image.Name = ShortString();
    for (;;) {
        // An empty name is the single zero byte that End writes first.
        std::string name = ShortString();
        if (name.empty()) break;
        TImageProperty p;
        p.Name = std::move(name);
        p.Value = Value(0);
        image.Properties.push_back(std::move(p));
    }
    if (Byte() != 0) throw EStreamReadError();  // no child components
    return image;
}

// ---- Name tables ---------------------------------------------------------------------------------

namespace {

struct ColorName {
    TColor color;
    const char* name;
};

// Serves both directions, so a colour written by name comes back as the same constant. Colours not
// listed here are written as integers by WriteColor.
constexpr ColorName kColorNames[] = {
    {clBlack, "clBlack"}, {clMaroon, "clMaroon"}, {clGreen, "clGreen"}, {clOlive, "clOlive"},
    {clNavy, "clNavy"}, {clPurple, "clPurple"}, {clTeal, "clTeal"}, {clGray, "clGray"},
    {clSilver, "clSilver"}, {clRed, "clRed"}, {clLime, "clLime"}, {clYellow, "clYellow"},
    {clBlue, "clBlue"}, {clFuchsia, "clFuchsia"}, {clAqua, "clAqua"}, {clWhite, "clWhite"},
    {clScrollBar, "clScrollBar"}, {clBackground, "clBackground"}, {clActiveCaption, "clActiveCaption"},
    {clInactiveCaption, "clInactiveCaption"}, {clMenu, "clMenu"}, {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"}, {clMenuText, "clMenuText"}, {clWindowText, "clWindowText"},
    {clCaptionText, "clCaptionText"}, {clActiveBorder, "clActiveBorder"}, {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkSpace, "clAppWorkSpace"}, {clHighlight, "clHighlight"}, {clHighlightText, "clHighlightText"},
    {clBtnFace, "clBtnFace"}, {clBtnShadow, "clBtnShadow"}, {clGrayText, "clGrayText"},
    {clBtnText, "clBtnText"}, {clInactiveCaptionText, "clInactiveCaptionText"},
    {clBtnHighlight, "clBtnHighlight"}, {cl3DDkShadow, "cl3DDkShadow"}, {cl3DLight, "cl3DLight"},
    {clInfoText, "clInfoText"}, {clInfoBk, "clInfoBk"}, {clNone, "clNone"}, {clDefault, "clDefault"},
};

struct CursorName {
    int cursor;
    const char* name;
};

// The numbers have a gap: -5 has no entry, so CursorToIdent returns nothing for it.
constexpr CursorName kCursorNames[] = {
    {0, "crDefault"}, {-1, "crNone"}, {-2, "crArrow"}, {-3, "crCross"}, {-4, "crIBeam"},
    {-6, "crSizeNESW"}, {-7, "crSizeNS"}, {-8, "crSizeNWSE"}, {-9, "crSizeWE"}, {-10, "crUpArrow"},
    {-11, "crHourGlass"}, {-12, "crDrag"}, {-13, "crNoDrop"}, {-14, "crHSplit"}, {-15, "crVSplit"},
    {-16, "crMultiDrag"}, {-17, "crSQLWait"}, {-18, "crNo"}, {-19, "crAppStart"}, {-20, "crHelp"},
    {-21, "crHandPoint"}, {-22, "crSizeAll"},
};

// In this table and the enumeration tables below, the position of a name is the ordinal of its
// enumerator. An enumerator that is added or moved must be added or moved here too, or names and
// values drift apart.
constexpr const char* kAlignment[] = {"taLeftJustify", "taRightJustify", "taCenter"};
constexpr const char* kVAlignment[] = {"vtaTop", "vtaCenter", "vtaBottom"};
constexpr const char* kBrushStyle[] = {"bsSolid", "bsClear", "bsHorizontal", "bsVertical",
                                       "bsFDiagonal", "bsBDiagonal", "bsCross", "bsDiagCross"};
constexpr const char* kEditorType[] = {
    "edNormal", "edSpinEdit", "edComboEdit", "edComboList", "edEditBtn", "edCheckBox", "edDateEdit",
    "edDateEditUpDown", "edTimeEdit", "edButton", "edDataCheckBox", "edNumeric", "edPositiveNumeric", "edFloat",
    "edCapital", "edMixedCase", "edPassword", "edUnitEditBtn", "edLowerCase", "edUpperCase", "edFloatSpinEdit",
    "edTimeSpinEdit", "edDateSpinEdit", "edNumericEditBtn", "edFloatEditBtn", "edCustom", "edRichEdit", "edNone",
    "edUniEdit", "edUniComboEdit", "edUniComboList"};
// Follows the order of TCellType in ExtGrid.h: ctCheckBox, for example, is ordinal 4 and the fifth
// name here.
constexpr const char* kCellType[] = {
    "ctBitmap", "ctIcon", "ctNone", "ctImageList", "ctCheckBox", "ctDataCheckBox", "ctRotated", "ctDataImage",
    "ctNode", "ctRadio", "ctEmpty", "ctImages", "ctPicture", "ctFilePicture", "ctValue", "ctProgress", "ctComment",
    "ctButton", "ctBitButton", "ctVirtCheckBox", "ctProgressPie", "ctSummary"};
constexpr const char* kCellVAlign[] = {"vaTop", "vaBottom", "vaCenter", "vaUnderText", "vaAboveText", "vaFull"};
constexpr const char* kCellHAlign[] = {"haLeft", "haRight", "haCenter", "haBeforeText", "haAfterText", "haFull"};
// The index is a bit number in TFontStyles: fsBold is bit 0 and fsStrikeOut bit 3.
constexpr const char* kFontStyle[] = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};

// The table size is deduced from the array. A value outside the table, negative ones included
// since they convert to a huge index, gives an empty name, which Parse does not accept when it is
// read back.
template <typename E, std::size_t N>
const char* NameOf(const char* const (&table)[N], E value) {
    const auto i = static_cast<std::size_t>(value);
    return i < N ? table[i] : "";
}

// Compares exactly, including case. On failure value keeps what the caller put there.
template <typename E, std::size_t N>
bool Parse(const char* const (&table)[N], const std::string& s, E& value) {
    for (std::size_t i = 0; i < N; ++i)
        if (s == table[i]) {
            value = static_cast<E>(i);
            return true;
        }
    return false;
}

}  // namespace

// Searches from the front, so the first of two entries with the same value would supply the name.
// No result means the colour has no name and must travel as a number.
std::optional<std::string> ColorToIdent(TColor color) {
    for (const ColorName& c : kColorNames)
        if (c.color == color) return std::string(c.name);
    return std::nullopt;
}

// Leaves color unchanged when the name is unknown.
bool IdentToColor(const std::string& ident, TColor& color) {
    for (const ColorName& c : kColorNames)
        if (ident == c.name) {
            color = c.color;
            return true;
        }
    return false;
}

std::optional<std::string> CursorToIdent(int cursor) {
    for (const CursorName& c : kCursorNames)
        if (c.cursor == cursor) return std::string(c.name);
    return std::nullopt;
}

bool IdentToCursor(const std::string& ident, int& cursor) {
    // An alias that is accepted in reading alone: -22 is written as crSizeAll, the name the table
    // holds for it.
    if (ident == "crSize") {
        cursor = -22;
        return true;
    }
    for (const CursorName& c : kCursorNames)
        if (ident == c.name) {
            cursor = c.cursor;
            return true;
        }
    return false;
}

const char* AlignmentName(TAlignment v) { return NameOf(kAlignment, v); }
const char* VAlignmentName(TVAlignment v) { return NameOf(kVAlignment, v); }
const char* BrushStyleName(TBrushStyle v) { return NameOf(kBrushStyle, v); }
const char* EditorTypeName(TEditorType v) { return NameOf(kEditorType, v); }
const char* CellTypeName(TCellType v) { return NameOf(kCellType, v); }
const char* CellVAlignName(TCellVAlign v) { return NameOf(kCellVAlign, v); }
const char* CellHAlignName(TCellHAlign v) { return NameOf(kCellHAlign, v); }
bool ParseAlignment(const std::string& s, TAlignment& v) { return Parse(kAlignment, s, v); }
bool ParseVAlignment(const std::string& s, TVAlignment& v) { return Parse(kVAlignment, s, v); }
bool ParseBrushStyle(const std::string& s, TBrushStyle& v) { return Parse(kBrushStyle, s, v); }
bool ParseEditorType(const std::string& s, TEditorType& v) { return Parse(kEditorType, s, v); }
bool ParseCellType(const std::string& s, TCellType& v) { return Parse(kCellType, s, v); }
bool ParseCellVAlign(const std::string& s, TCellVAlign& v) { return Parse(kCellVAlign, s, v); }
bool ParseCellHAlign(const std::string& s, TCellHAlign& v) { return Parse(kCellHAlign, s, v); }

// Lists the set bits from low to high: the value 5, bits 0 and 2, gives fsBold and fsUnderline.
// Bits above 3 have no name and are left out.
std::vector<std::string> FontStyleNames(TFontStyles styles) {
    std::vector<std::string> out;
    for (int i = 0; i < 4; ++i)
        if (styles & (1u << i)) out.emplace_back(kFontStyle[i]);
    return out;
}

// ---- The grid over a model ----------------------------------------------------------------------

int32_t NewGridStreamID() {
    // One counter for the whole process, atomic so that grids made on different threads still get
    // different numbers. It is raised before it is returned, so the start value itself is not
    // handed out.
    static std::atomic<int32_t> next{0x4B520000};
    return ++next;
}

// Null both when the cell holds no graphic and when the object there is of another class.
TCellGraphic* TModelCellStreamGrid::CellGraphic(int col, int row) {
    return dynamic_cast<TCellGraphic*>(model_.GetCellGraphicObject(col, row));
}

TCellGraphic* TModelCellStreamGrid::CreateCellGraphic(int col, int row) {
    if (TCellGraphic* old = CellGraphic(col, row)) {
        // The cell lets go of the old graphic before it is freed, so the record does not point at
        // a dead object in between. The record exists here, since the old graphic was found in the
        // cell.
        model_.CellProperties(col, row)->GraphicObject = nullptr;
        // A ctVirtCheckBox graphic is detached but not freed, here and in ClearAll.
        if (old->CellType != TCellType::ctVirtCheckBox) model_.Records().Free(old);
    }
    auto* graphic = new TCellGraphic;
    // The model's records become the owner, so the caller must not delete the returned pointer.
    model_.Records().Own(graphic);
    model_.SetCellGraphicObject(col, row, graphic);
    return graphic;
}

// Empties the cells but leaves the number of rows and columns as it is; ReadCellStream sets those
// afterwards.
void TModelCellStreamGrid::ClearAll() {
    for (int r = 0; r < data_.Rows.Count(); ++r)
        for (int c = 0; c < data_.Cols.Count(); ++c) {
            // The graphic goes first because it is reached through the cell's properties, which
            // the next step frees.
            if (auto* g = dynamic_cast<TCellGraphic*>(model_.GetCellGraphicObject(c, r)))
                if (g->CellType != TCellType::ctVirtCheckBox) model_.Records().Free(g);
            if (model_.GetCellObjectSlot(c, r)) model_.FreeCellProperties(c, r);
            if (data_.Cells.Exists(c, r)) data_.Cells.SetText(c, r, "");
        }
}

// ---- Writing ------------------------------------------------------------------------------------

namespace {

// Both ends are included, and from > to gives an empty string, which the caller then does not
// write. Sizes 64, 80 and 64 give "64,80,64".
std::string JoinSizes(int from, int to, const std::function<int(int)>& size) {
    std::string s;
    for (int i = from; i <= to; ++i) {
        if (i > from) s += ',';
        s += std::to_string(size(i));
    }
    return s;
}

// Prefers the name, so a system colour keeps its meaning on the receiving side. Other colours go
// out as signed 32-bit numbers: 0x123456 becomes 1193046. Props::Color accepts both forms.
void WriteColor(TComponentImageWriter& w, const std::string& name, TColor color) {
    if (auto ident = ColorToIdent(color)) w.Ident(name, *ident);
    else w.Integer(name, static_cast<int32_t>(color));
}

// The names written here must also stand in the list of ReadProperties, because Props refuses an
// image with a name it does not know.
void WriteProperties(TComponentImageWriter& w, const TCellProperties& p) {
    const std::string x = "CellProperties.";
    w.Boolean(x + "IsBaseCell", p.IsBaseCell);
    w.Integer(x + "CellSpanX", p.CellSpanX);
    w.Integer(x + "CellSpanY", p.CellSpanY);
    w.Integer(x + "OwnerCol", p.OwnerCol);
    w.Integer(x + "OwnerRow", p.OwnerRow);
    w.Ident(x + "Alignment", AlignmentName(p.Alignment));
    WriteColor(w, x + "BorderColor", p.BorderColor);
    w.Integer(x + "BorderWidth", p.BorderWidth);
    WriteColor(w, x + "BrushColor", p.BrushColor());
    WriteColor(w, x + "BrushColorTo", p.BrushColorTo());
    w.Ident(x + "BrushStyle", BrushStyleName(p.BrushStyle));
    // CellObject and Control refer to live objects of this process: they travel as unset.
    WriteColor(w, x + "FontColor", p.FontColor);
    // Left out when empty, since an absent string reads back as empty.
    if (!p.FontName.empty()) w.String(x + "FontName", p.FontName);
    w.Integer(x + "FontSize", p.FontSize);
    w.Set(x + "FontStyle", FontStyleNames(p.FontStyle));
    w.Ident(x + "Editor", EditorTypeName(p.Editor));
    w.Boolean(x + "ReadOnly", p.ReadOnly);
    w.Ident(x + "VAlignment", VAlignmentName(p.VAlignment()));
    w.Boolean(x + "WordWrap", p.WordWrap());
    w.Integer(x + "NodeLevel", p.NodeLevel);
}

// Carries just the plain values. The graphic object or icon follows in a separate image, while the
// variant and the two progress colours are not written.
void WriteGraphic(TComponentImageWriter& w, const TCellGraphic& g) {
    const std::string x = "CellGraphic.";
    w.Ident(x + "CellType", CellTypeName(g.CellType));
    w.Ident(x + "CellVAlign", CellVAlignName(g.CellVAlign));
    w.Ident(x + "CellHAlign", CellHAlignName(g.CellHAlign));
    w.Integer(x + "CellIndex", g.CellIndex);
    w.Boolean(x + "CellTransparent", g.CellTransparent);
    w.Boolean(x + "CellCreated", g.CellCreated);
    w.Boolean(x + "CellBoolean", g.CellBoolean);
    w.Integer(x + "CellAngle", g.CellAngle);
    // Zero is left out because Props::Real returns 0 for an absent property.
    if (g.CellValue != 0) w.Extended(x + "CellValue", g.CellValue);
    w.Integer(x + "CellErrFrom", g.CellErrFrom);
    w.Integer(x + "CellErrLen", g.CellErrLen);
    if (!g.CellText.empty()) w.String(x + "CellText", g.CellText);
}

// Four bytes, low byte first: 300 becomes 2C 01 00 00.
std::string Le32(std::size_t n) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((n >> (8 * i)) & 0xFF);
    return s;
}

// The image that follows the graphic image; empty when the graphic's data cannot travel.
std::string GraphicDataImage(TCellStreamGrid& grid, const TCellGraphic& g) {
    // Each case fetches its data before it begins the image, so a failure returns an empty string
    // and not half an image. The caller reads the empty string as "write no graphic".
    std::string out;
    TComponentImageWriter w(out);
    std::string bytes;
    std::string className;
    switch (g.CellType) {
        case TCellType::ctBitmap:
        case TCellType::ctBitButton:
            if (!grid.BitmapData(g.GraphicObject, bytes)) return {};
            w.Begin("TGridBMPIO");
            // The data starts with its own length in four bytes; ReadGraphicData drops these
            // before it hands the rest to the grid.
            w.Binary("Bitmap.Data", Le32(bytes.size()) + bytes);
            break;
        case TCellType::ctIcon:
            if (!grid.IconData(g.Icon, bytes)) return {};
            w.Begin("TGridIconIO");
            w.Binary("Icon.Data", bytes);
            break;
        case TCellType::ctRadio: {
            const auto* list = dynamic_cast<const TStringList*>(g.GraphicObject);
            if (!list) return {};
            std::vector<std::string> lines;
            for (int i = 0; i < list->Count(); ++i) lines.push_back(list->Strings(i));
            w.Begin("TGridSLIO");
            w.StringList("Strings.Strings", lines);
            break;
        }
        case TCellType::ctImages: {
            const auto* list = dynamic_cast<const TIntList*>(g.GraphicObject);
            if (!list) return {};
            w.Begin("TGridSLIO");
            // The indexes travel as a single line of comma text, and the reader accordingly looks
            // at the first line alone.
            w.StringList("Strings.Strings", {list->AsCommaText()});
            break;
        }
        case TCellType::ctPicture:
            if (!grid.PictureData(g.GraphicObject, className, bytes)) return {};
            // The cut keeps the name's length within the one byte that precedes it.
            if (className.size() > 63) className.resize(63);
            w.Begin("TGridPicIO");
            // The layout is a length byte, the class name and the picture's bytes. For a
            // seven-letter class name, the picture starts at offset 8.
            w.Binary("Picture.Data", static_cast<char>(className.size()) + className + bytes);
            break;
        case TCellType::ctFilePicture:
            if (!grid.FilePictureName(g.GraphicObject, bytes)) return {};
            w.Begin("TGridFilePicIO");
            // An empty file name is not written, but the image still is, so the graphic itself
            // survives and the reader finds the carrier it expects.
            if (!bytes.empty()) w.String("Picture.Filename", bytes);
            break;
        default: return {};
    }
    w.End();
    return out;
}

// Tells both sides whether a carrier image follows the graphic image. It must list the same types
// as the cases of GraphicDataImage and ReadGraphicData; a type known to one side alone would make
// the reader take the wrong image next.
bool OwnsObject(TCellType type) {
    switch (type) {
        case TCellType::ctBitmap:
        case TCellType::ctIcon:
        case TCellType::ctRadio:
        case TCellType::ctImages:
        case TCellType::ctPicture:
        case TCellType::ctFilePicture:
        case TCellType::ctBitButton: return true;
        default: return false;
    }
}

}  // namespace

// Appends to out and does not clear it. The range includes both of its ends and counts columns as
// shown.
void WriteCellStream(TCellStreamGrid& grid, const TGridRect& range, std::string& out) {
    TComponentImageWriter w(out);
    const int rows = range.Bottom - range.Top + 1;
    const int cols = range.Right - range.Left + 1;
    // The range is full when it spans the whole grid, or the whole grid without its fixed cells if
    // those are not included. With 10 rows and 5 columns, one of each fixed, 9 by 4 cells are then
    // full. The flag makes the reader replace its grid instead of pasting into it.
    const bool full = grid.IncludeFixedCells()
                          ? rows == grid.RowCount() && cols == grid.ColCount()
                          : rows == grid.RowCount() - grid.FixedRows() && cols == grid.ColCount() - grid.FixedCols();
    w.Begin("TGridPropIO");
    w.Integer("ColCount", cols);
    w.Integer("RowCount", rows);
    const std::string widths = JoinSizes(range.Left, range.Right, [&](int i) { return grid.ColWidth(i); });
    const std::string heights = JoinSizes(range.Top, range.Bottom, [&](int i) { return grid.RowHeight(i); });
    if (!widths.empty()) w.String("ColWidths", widths);
    if (!heights.empty()) w.String("RowHeights", heights);
    w.Boolean("FullGrid", full);
    w.Integer("ID", grid.StreamID());
    w.End();

    // The first argument gives the phase: 0 before the rows, 1 for a row and 2 after them. Where
    // no row applies, -1 is passed.
    grid.CopyProgress(0, -1);
    // Starts at a value no percentage has, so that 0 is reported too.
    int lastProgress = -1;
    for (int r = range.Top; r <= range.Bottom; ++r) {
        grid.CopyProgress(1, r);
        for (int c = range.Left; c <= range.Right; ++c) {
            // The range counts shown columns; the cells are read from their real columns.
            const int rc = grid.RealCol(c);
            const std::string text = grid.GetDisplayText(rc, r);
            TCellProperties* props = grid.CellProperties(rc, r);
            // A cell with neither text nor properties leaves no trace in the stream, so a partial
            // paste does not touch the matching target cell.
            if (text.empty() && !props) continue;
            w.Begin("TGridCellIO");
            // The shown column is written, not the real one the text came from. Both positions are
            // signed 16-bit values, and the reader narrows them in the same way.
            w.Integer("Col", static_cast<int16_t>(c));
            w.Integer("Row", static_cast<int16_t>(r));
            if (!text.empty()) w.String("Cell", text);
            w.Boolean("HasProp", props != nullptr);
            w.End();
            if (!props) continue;
            const auto* g = dynamic_cast<const TCellGraphic*>(props->GraphicObject);
            std::string dataImage;
            // A graphic of type ctEmpty counts as no graphic.
            bool hasGraphic = g && g->CellType != TCellType::ctEmpty;
            if (hasGraphic && OwnsObject(g->CellType)) {
                // For types that hold an object, the graphic travels just when the grid created
                // that object and its data can be produced. Otherwise the cell still goes out with
                // its text and properties.
                hasGraphic = g->CellCreated;
                if (hasGraphic) {
                    dataImage = GraphicDataImage(grid, *g);
                    hasGraphic = !dataImage.empty();
                }
            }
            w.Begin("TGridCellPropIO");
            WriteProperties(w, *props);
            // This flag precedes the graphic in the stream, so the carrier had to be built
            // beforehand to know whether there will be one.
            w.Boolean("HasGraphic", hasGraphic);
            w.End();
            if (!hasGraphic) continue;
            w.Begin("TGridGraphicIO");
            WriteGraphic(w, *g);
            w.End();
            // The writer appends directly to out, so the carrier lands right behind the graphic
            // image. It is empty for types that hold no object.
            out += dataImage;
        }
        if (grid.HasFileProgress()) {
            // For rows 2 to 6, row 3 gives 100 * 1 / 4 = 25. The lower bound of 1 avoids a
            // division by zero when the range is a single row, which then reports 0.
            const int p = static_cast<int>(std::lround(100.0 * (r - range.Top) / std::max(1, range.Bottom - range.Top)));
            // Large ranges have many rows per percent, so just a change is passed on.
            if (p != lastProgress) {
                lastProgress = p;
                grid.FileProgress(p);
            }
        }
    }
    grid.CopyProgress(2, -1);
}

// ---- Reading ------------------------------------------------------------------------------------

namespace {

// Typed access to one image's properties, every one of which must be known to its carrier.
class Props {
public:
    // An unknown name rejects the image as a whole. The lists admit "Tag", though its value is not
    // used. The image is held by reference and must outlive this object.
    Props(const TComponentImage& image, std::initializer_list<const char*> known) : image_(image) {
        for (const TImageProperty& p : image.Properties) {
            bool ok = false;
            for (const char* k : known) ok = ok || p.Name == k;
            if (!ok) throw EStreamReadError();
        }
    }
    // An absent property gives the default, but one of the wrong kind throws. The other accessors
    // follow the same rule.
    int64_t Int(const char* name, int64_t def = 0) const {
        const TImageValue* v = image_.Find(name);
        if (!v) return def;
        if (v->Tag != TValueTag::vaInt8 && v->Tag != TValueTag::vaInt16 && v->Tag != TValueTag::vaInt32)
            throw EStreamReadError();
        return v->Int;
    }
    bool Bool(const char* name) const {
        const TImageValue* v = image_.Find(name);
        if (!v) return false;
        if (v->Tag != TValueTag::vaFalse && v->Tag != TValueTag::vaTrue) throw EStreamReadError();
        return v->Int != 0;
    }
    std::string Str(const char* name) const {
        const TImageValue* v = image_.Find(name);
        if (!v) return {};
        if (v->Tag != TValueTag::vaString && v->Tag != TValueTag::vaLString) throw EStreamReadError();
        return v->Text;
    }
    std::string Bin(const char* name) const {
        const TImageValue* v = image_.Find(name);
        if (!v) return {};
        if (v->Tag != TValueTag::vaBinary) throw EStreamReadError();
        return v->Text;
    }
    double Real(const char* name) const {
        const TImageValue* v = image_.Find(name);
        if (!v) return 0;
        if (v->Tag == TValueTag::vaExtended) return v->Real;
        // A whole number is accepted in place of a real one; Int throws for any remaining kind.
        return static_cast<double>(Int(name));
    }
    TColor Color(const char* name, TColor def) const {
        const TImageValue* v = image_.Find(name);
        if (!v) return def;
        if (v->Tag == TValueTag::vaIdent) {
            TColor c = 0;
            if (!IdentToColor(v->Text, c)) throw EStreamReadError();
            return c;
        }
        // Going through 32 unsigned bits undoes the signed form in which WriteColor stores unnamed
        // colours.
        return static_cast<TColor>(static_cast<uint32_t>(Int(name)));
    }
    // An unknown name throws and does not fall back to def; the default stands for an absent
    // property alone.
    template <typename E>
    E Enum(const char* name, E def, bool (*parse)(const std::string&, E&)) const {
        const TImageValue* v = image_.Find(name);
        if (!v) return def;
        E e = def;
        if (v->Tag != TValueTag::vaIdent || !parse(v->Text, e)) throw EStreamReadError();
        return e;
    }
    TFontStyles FontStyle(const char* name) const {
        const TImageValue* v = image_.Find(name);
        if (!v) return 0;
        if (v->Tag != TValueTag::vaSet) throw EStreamReadError();
        TFontStyles s = 0;
        // Repeated names do no harm, since each one just sets its bit again. An unknown name
        // throws.
        for (const std::string& e : v->Items) {
            bool ok = false;
            for (int i = 0; i < 4; ++i)
                if (e == kFontStyle[i]) {
                    s = static_cast<TFontStyles>(s | (1u << i));
                    ok = true;
                }
            if (!ok) throw EStreamReadError();
        }
        return s;
    }
    std::vector<std::string> List(const char* name) const {
        const TImageValue* v = image_.Find(name);
        if (!v) return {};
        if (v->Tag != TValueTag::vaList) throw EStreamReadError();
        return v->Items;
    }
    // An object reference: only none is accepted.
    void NoObject(const char* name) const {
        const TImageValue* v = image_.Find(name);
        if (v && v->Tag != TValueTag::vaNil && v->Tag != TValueTag::vaIdent) throw EStreamReadError();
    }

private:
    const TComponentImage& image_;
};

// Missing properties become 0, false or empty. The counts are not checked here; ReadCellStream
// does that before it resizes a grid.
TCellStreamHeader ReadHeader(TComponentImageReader& in) {
    const TComponentImage image = in.ReadImage();
    const Props p(image, {"ColCount", "RowCount", "ColWidths", "RowHeights", "FullGrid", "ID", "Tag"});
    TCellStreamHeader h;
    h.ColCount = static_cast<int>(p.Int("ColCount"));
    h.RowCount = static_cast<int>(p.Int("RowCount"));
    h.ColWidths = p.Str("ColWidths");
    h.RowHeights = p.Str("RowHeights");
    h.FullGrid = p.Bool("FullGrid");
    h.ID = static_cast<int32_t>(p.Int("ID"));
    return h;
}

void ReadProperties(const TComponentImage& image, TCellProperties& target, bool& hasGraphic) {
    // CellObject and Control are admitted although WriteProperties does not write them; NoObject
    // then checks that they are unset or mere names.
    const Props p(image, {"CellProperties.IsBaseCell", "CellProperties.CellSpanX", "CellProperties.CellSpanY",
                          "CellProperties.OwnerCol", "CellProperties.OwnerRow", "CellProperties.Alignment",
                          "CellProperties.BorderColor", "CellProperties.BorderWidth", "CellProperties.BrushColor",
                          "CellProperties.BrushColorTo", "CellProperties.BrushStyle", "CellProperties.CellObject",
                          "CellProperties.FontColor", "CellProperties.FontName", "CellProperties.FontSize",
                          "CellProperties.FontStyle", "CellProperties.Editor", "CellProperties.ReadOnly",
                          "CellProperties.VAlignment", "CellProperties.WordWrap", "CellProperties.NodeLevel",
                          "CellProperties.Control", "HasGraphic", "Tag"});
    // The record keeps its own position (a stream's owner fields name the source's cells).
    TCellProperties c(nullptr, target.OwnerCol, target.OwnerRow);
    // The values are gathered in c and reach the target in one Assign, so a bad value found before
    // that leaves the target as it was.
    c.IsBaseCell = p.Bool("CellProperties.IsBaseCell");
    c.CellSpanX = static_cast<int>(p.Int("CellProperties.CellSpanX"));
    c.CellSpanY = static_cast<int>(p.Int("CellProperties.CellSpanY"));
    // The two owner values are read to check that they are integers, and then dropped.
    p.Int("CellProperties.OwnerCol");
    p.Int("CellProperties.OwnerRow");
    c.Alignment = p.Enum("CellProperties.Alignment", TAlignment::taLeftJustify, ParseAlignment);
    c.BorderColor = p.Color("CellProperties.BorderColor", 0);
    c.BorderWidth = static_cast<int>(p.Int("CellProperties.BorderWidth"));
    c.SetBrushColor(p.Color("CellProperties.BrushColor", 0));
    c.BrushStyle = p.Enum("CellProperties.BrushStyle", TBrushStyle::bsSolid, ParseBrushStyle);
    p.NoObject("CellProperties.CellObject");
    c.FontColor = p.Color("CellProperties.FontColor", 0);
    c.FontName = p.Str("CellProperties.FontName");
    c.FontSize = static_cast<int>(p.Int("CellProperties.FontSize"));
    c.FontStyle = p.FontStyle("CellProperties.FontStyle");
    c.Editor = p.Enum("CellProperties.Editor", TEditorType::edNormal, ParseEditorType);
    c.ReadOnly = p.Bool("CellProperties.ReadOnly");
    c.SetVAlignment(p.Enum("CellProperties.VAlignment", TVAlignment::vtaTop, ParseVAlignment));
    c.SetWordWrap(p.Bool("CellProperties.WordWrap"));
    c.NodeLevel = static_cast<int>(p.Int("CellProperties.NodeLevel"));
    p.NoObject("CellProperties.Control");
    hasGraphic = p.Bool("HasGraphic");
    target.Assign(c);
    // The gradient colour is no part of Assign; the stream carries it.
    target.SetBrushColorTo(p.Color("CellProperties.BrushColorTo", 0));
}

void ReadGraphic(const TComponentImage& image, TCellGraphic& g) {
    const Props p(image, {"CellGraphic.CellType", "CellGraphic.CellVAlign", "CellGraphic.CellHAlign",
                          "CellGraphic.CellIndex", "CellGraphic.CellTransparent", "CellGraphic.CellCreated",
                          "CellGraphic.CellBoolean", "CellGraphic.CellAngle", "CellGraphic.CellValue",
                          "CellGraphic.CellErrFrom", "CellGraphic.CellErrLen", "CellGraphic.CellText", "Tag"});
    // An absent type means ctBitmap, not the ctNone of a fresh TCellGraphic. As a bitmap holds an
    // object, the caller then expects a carrier image as well.
    g.CellType = p.Enum("CellGraphic.CellType", TCellType::ctBitmap, ParseCellType);
    g.CellVAlign = p.Enum("CellGraphic.CellVAlign", TCellVAlign::vaTop, ParseCellVAlign);
    g.CellHAlign = p.Enum("CellGraphic.CellHAlign", TCellHAlign::haLeft, ParseCellHAlign);
    g.CellIndex = static_cast<int>(p.Int("CellGraphic.CellIndex"));
    g.CellTransparent = p.Bool("CellGraphic.CellTransparent");
    g.CellCreated = p.Bool("CellGraphic.CellCreated");
    g.CellBoolean = p.Bool("CellGraphic.CellBoolean");
    g.CellAngle = static_cast<int>(p.Int("CellGraphic.CellAngle"));
    g.CellValue = p.Real("CellGraphic.CellValue");
    g.CellErrFrom = static_cast<int16_t>(p.Int("CellGraphic.CellErrFrom"));
    g.CellErrLen = static_cast<int16_t>(p.Int("CellGraphic.CellErrLen"));
    g.CellText = p.Str("CellGraphic.CellText");
}

// Reads the carrier that follows a graphic of an object type and returns the new object (or
// nothing when the grid cannot make it); the icon goes to icon.
TObject* ReadGraphicData(TCellStreamGrid& grid, TComponentImageReader& in, TCellType type, int col, int row) {
    // Read before the type is looked at, so the position moves past the carrier even when no
    // object comes of it.
    const TComponentImage image = in.ReadImage();
    switch (type) {
        case TCellType::ctBitmap:
        case TCellType::ctBitButton: {
            const std::string data = Props(image, {"Bitmap.Data", "Tag"}).Bin("Bitmap.Data");
            // Too short to hold the length that precedes the bitmap, so there is no bitmap to
            // make.
            if (data.size() < 4) return nullptr;
            return grid.BitmapFromData(data.substr(4));
        }
        case TCellType::ctIcon: return grid.IconFromData(Props(image, {"Icon.Data", "Tag"}).Bin("Icon.Data"));
        case TCellType::ctRadio: {
            const std::vector<std::string> lines = Props(image, {"Strings.Strings", "Tag"}).List("Strings.Strings");
            // The smart pointer holds the list while it is filled, since Add may throw; release
            // then passes ownership to the caller.
            auto list = std::make_unique<TStringList>();
            for (const std::string& s : lines) list->Add(s);
            return list.release();
        }
        case TCellType::ctImages: {
            const std::vector<std::string> lines = Props(image, {"Strings.Strings", "Tag"}).List("Strings.Strings");
            auto list = std::make_unique<TIntList>(col, row);
            try {
                if (!lines.empty()) list->SetAsCommaText(lines.front());
            } catch (const std::exception&) {
                // Whatever the list reports about malformed numbers becomes the stream error that
                // callers of this code expect.
                throw EStreamReadError();
            }
            return list.release();
        }
        case TCellType::ctPicture: {
            const std::string data = Props(image, {"Picture.Data", "Tag"}).Bin("Picture.Data");
            if (data.empty()) return nullptr;
            // char may be signed, so without the cast a length of 128 or more would turn negative
            // and then into a huge size.
            const std::size_t n = static_cast<uint8_t>(data[0]);
            // The length byte and the name must both fit: a name of 7 needs at least 8 bytes. With
            // exactly 8, the picture's data is empty.
            if (n + 1 > data.size()) throw EStreamReadError();
            return grid.PictureFromData(data.substr(1, n), data.substr(n + 1));
        }
        case TCellType::ctFilePicture:
            return grid.FilePictureFromName(Props(image, {"Picture.Filename", "Tag"}).Str("Picture.Filename"));
        default: return nullptr;
    }
}

// Packs a position into one number, with the column in the upper half and the row in the lower:
// (2, 3) gives 0x0000000200000003. The row goes through an unsigned type so that its sign cannot
// spread into the column's half.
int64_t Key(const TPoint& p) { return (static_cast<int64_t>(p.X) << 32) ^ static_cast<uint32_t>(p.Y); }

bool InRect(const TGridRect& r, int c, int row) { return c >= r.Left && c <= r.Right && row >= r.Top && row <= r.Bottom; }

// Merge records that the paste cut off from their block: a base keeps only the part of its block
// inside the pasted block; a covered cell whose base is no pasted base reaching it becomes plain.
void MendMergedCells(TCellStreamGrid& grid, const std::vector<TPoint>& placed, const TGridRect& block) {
    std::unordered_set<int64_t> placedSet;
    for (const TPoint& p : placed) placedSet.insert(Key(p));
    // This pass over the bases has to finish before the covered cells are judged, because the
    // second pass relies on the spans as clipped here.
    for (const TPoint& p : placed) {
        TCellProperties* rec = grid.CellProperties(p.X, p.Y);
        if (!rec) continue;
        rec->OwnerCol = p.X;
        rec->OwnerRow = p.Y;
        if (rec->IsBaseCell) {
            // A base's span counts the columns beyond its own. With the base in column 3, a span
            // of 4 and the block ending at column 5, it shrinks to 2. The -1 of an unmerged cell
            // is already smaller and stays.
            if (rec->CellSpanX > block.Right - p.X) rec->CellSpanX = block.Right - p.X;
            if (rec->CellSpanY > block.Bottom - p.Y) rec->CellSpanY = block.Bottom - p.Y;
        }
    }
    // The state of an unmerged cell: its own base, with -1 for both spans.
    auto plain = [](TCellProperties* rec) {
        rec->IsBaseCell = true;
        rec->CellSpanX = -1;
        rec->CellSpanY = -1;
    };
    for (const TPoint& p : placed) {
        TCellProperties* rec = grid.CellProperties(p.X, p.Y);
        if (!rec || rec->IsBaseCell) continue;
        // In a covered cell the spans hold the distance back to the base: a cell at (5, 4) with
        // spans 2 and 1 belongs to the base at (3, 3).
        const TPoint b{p.X - rec->CellSpanX, p.Y - rec->CellSpanY};
        if (rec->CellSpanX < 0 || rec->CellSpanY < 0 || !InRect(block, b.X, b.Y)) {
            plain(rec);
            continue;
        }
        const TCellProperties* base = grid.CellProperties(b.X, b.Y);
        const bool placedBase = placedSet.count(Key(b)) > 0;
        // The base must come from this paste, still be a merged base and reach this cell after
        // clipping. A base that was in the target before does not count, even if its position
        // fits.
        if (!placedBase || !base || !base->IsBaseCell || base->CellSpanX < 0 || base->CellSpanY < 0 ||
            b.X + base->CellSpanX < p.X || b.Y + base->CellSpanY < p.Y)
            plain(rec);
    }
}

}  // namespace

// Reads just the first image and touches no grid, so a caller can look at the size and ID before
// deciding on a paste.
TCellStreamHeader ReadCellStreamHeader(const std::string& stream) {
    TComponentImageReader in(stream.data(), stream.size());
    return ReadHeader(in);
}

// A full-grid stream replaces the whole target and ignores col and row. Otherwise the first cell
// in the stream lands at (col, row) and the rest keep their distance from it. An exception can
// leave the cells placed so far in the grid.
TCellStreamResult ReadCellStream(TCellStreamGrid& grid, int col, int row, const std::string& stream) {
    TComponentImageReader in(stream.data(), stream.size());
    TCellStreamResult result;
    result.Header = ReadHeader(in);
    const TCellStreamHeader& h = result.Header;
    if (h.FullGrid) {
        // Checked before ClearAll, so a header with impossible counts leaves the grid's contents
        // alone.
        if (h.ColCount < 0 || h.RowCount < 0 || h.ColCount > kMaxStreamCols || h.RowCount > kMaxStreamRows)
            throw EStreamReadError();
        grid.ClearAll();
        grid.SetRowCount(h.RowCount);
        grid.SetColCount(h.ColCount);
        // Entries beyond count are ignored. An unusable entry is skipped without shifting the ones
        // behind it, so that row or column keeps the size it has.
        auto sizes = [](const std::string& list, int count, const std::function<void(int, int)>& set) {
            const std::vector<std::string> items = TStringList::SplitCommaText(list);
            for (std::size_t i = 0; i < items.size() && static_cast<int>(i) < count; ++i) {
                char* end = nullptr;
                const long v = std::strtol(items[i].c_str(), &end, 10);
                // The end pointer shows that the whole item was a number. An empty item would pass
                // that test too, hence the separate check.
                if (end && *end == '\0' && !items[i].empty() && v >= 0 && v <= 1000000)
                    set(static_cast<int>(i), static_cast<int>(v));
            }
        };
        sizes(h.ColWidths, h.ColCount, [&](int i, int v) { grid.SetColWidth(i, v); });
        sizes(h.RowHeights, h.RowCount, [&](int i, int v) { grid.SetRowHeight(i, v); });
    }

    std::vector<TPoint> placed;
    // Refers to the result itself, so the block grows there as cells are placed.
    TGridRect& block = result.Placed;
    bool haveOrigin = false;
    int originCol = 0;
    int originRow = 0;
    try {
        // Goes on while at least two bytes remain: with 100 bytes, position 98 still reads and 99
        // stops, so one trailing byte is tolerated. The size test keeps size() - 1 from wrapping.
        while (stream.size() >= 2 && in.Position() < stream.size() - 1) {
            const TComponentImage cellImage = in.ReadImage();
            const Props cp(cellImage, {"Col", "Row", "Cell", "HasProp", "Tag"});
            const int srcCol = static_cast<int16_t>(cp.Int("Col"));
            const int srcRow = static_cast<int16_t>(cp.Int("Row"));
            const std::string text = cp.Str("Cell");
            const bool hasProp = cp.Bool("HasProp");
            // Empty cells are not in the stream, so the origin is the first cell that was written,
            // which need not be the top left corner of the copied range.
            if (!haveOrigin) {
                haveOrigin = true;
                originCol = srcCol;
                originRow = srcRow;
            }
            int dc = srcCol;
            int dr = srcRow;
            if (!h.FullGrid) {
                // With the origin at (2, 5) and the target at (4, 1), source cell (3, 6) goes to
                // column 3 - 2 + 4 = 5 and row 6 - 5 + 1 = 2.
                dc = srcCol - originCol + col;
                dr = srcRow - originRow + row;
            }
            // A cell outside these limits is not stored, but its images are still read below,
            // since skipping them would leave the position in the middle of the cell.
            const bool keep = dc >= 0 && dr >= 0 && dc < kMaxStreamCols && dr < kMaxStreamRows;
            if (keep && h.FullGrid) {
                // Just a full-grid stream enlarges the grid, for a cell beyond the counts its
                // header gave.
                if (dc >= grid.ColCount()) grid.SetColCount(dc + 1);
                if (dr >= grid.RowCount()) grid.SetRowCount(dr + 1);
            }
            if (keep) {
                grid.SetCellText(dc, dr, text);
                ++result.CellsPlaced;
                placed.push_back({dc, dr});
                // An inverted rectangle means that nothing has been placed yet, so the first cell
                // becomes the block.
                if (block.Left > block.Right) block = {dc, dr, dc, dr};
                block = {std::min(block.Left, dc), std::min(block.Top, dr), std::max(block.Right, dc),
                         std::max(block.Bottom, dr)};
            }
            if (!hasProp) continue;
            const TComponentImage propImage = in.ReadImage();
            bool hasGraphic = false;
            if (keep) {
                // The result is dereferenced untested, so GetCellProperties has to supply a record
                // here, whereas CellProperties may return null.
                ReadProperties(propImage, *grid.GetCellProperties(dc, dr), hasGraphic);
            } else {
                // Takes the values of a dropped cell, so that its image is checked and hasGraphic
                // is known, which decides whether more images follow.
                TCellProperties scratch(nullptr, 0, 0);
                ReadProperties(propImage, scratch, hasGraphic);
            }
            if (!hasGraphic) continue;
            // Holds values alone. Its object pointers stay null, so its destructor has nothing to
            // free.
            TCellGraphic carrier;
            ReadGraphic(in.ReadImage(), carrier);
            TObject* object = nullptr;
            // A dropped cell may have a negative position, which is raised to 0 for the list that
            // ctImages creates with it.
            if (OwnsObject(carrier.CellType))
                object = ReadGraphicData(grid, in, carrier.CellType, std::max(dc, 0), std::max(dr, 0));
            if (!keep) {
                // No cell takes this object over, so it has to be freed here.
                delete object;
                continue;
            }
            TCellGraphic* g = grid.CreateCellGraphic(dc, dr);
            // Assign copies values but not objects, so the new object is attached separately, an
            // icon to its own field.
            g->Assign(carrier);
            if (carrier.CellType == TCellType::ctIcon) g->Icon = object;
            else if (OwnsObject(carrier.CellType)) g->GraphicObject = object;
            // What was made here is the grid's, whatever the stream said.
            if (OwnsObject(carrier.CellType)) g->CellCreated = object != nullptr;
        }
    } catch (...) {
        // The cells placed before the failure stay in the grid, so their merges are put in order
        // before the error goes on to the caller.
        MendMergedCells(grid, placed, block);
        throw;
    }
    MendMergedCells(grid, placed, block);
    return result;
}

}  // namespace components

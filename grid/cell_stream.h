#pragma once
// The grid's cell stream: cells with their texts, cell properties and cell graphics as a sequence
// of component images (the private clipboard form and what a drag between grids carries).
//
// A component image is "TPF0", the class name and an empty component name as short strings, the
// properties (a short-string name and a tagged value each), a 0 ending the properties and a 0
// ending the (always empty) child list. Values are tagged: 2/3/4 integers of 1, 2 or 4 bytes (the
// smallest that holds the value), 5 a 10-byte extended real, 6/12 strings with a 1- or 4-byte
// length, 7 an identifier (enumerations, colours and cursors with a name), 8/9 False/True,
// 10 a binary block, 11 a set, 1 a list, 13 none. All numbers are little-endian.
//
// The stream reads and writes a grid through TCellStreamGrid; TModelCellStreamGrid implements it
// over a grid's data and cell model, and the widget derives from it to route the changes through
// its own operations and to turn pictures into file images and back.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "BaseGrid.h"
#include "ExtGrid.h"

namespace components {

// A stream that is no cell stream, or is cut short, or asks for more than it holds.
class EStreamReadError : public std::runtime_error {
public:
    EStreamReadError() : std::runtime_error("Stream read error") {}
};

// ---- Values and images -------------------------------------------------------------------------

enum class TValueTag : uint8_t {
    vaNull = 0, vaList = 1, vaInt8 = 2, vaInt16 = 3, vaInt32 = 4, vaExtended = 5, vaString = 6, vaIdent = 7,
    vaFalse = 8, vaTrue = 9, vaBinary = 10, vaSet = 11, vaLString = 12, vaNil = 13
};

struct TImageValue {
    TValueTag Tag = TValueTag::vaNull;
    int64_t Int = 0;                 // integers; 0/1 for Booleans
    double Real = 0;                 // extended reals
    std::string Text;                // strings, identifiers, binary blocks
    std::vector<std::string> Items;  // set elements, list strings
};

struct TImageProperty {
    std::string Name;
    TImageValue Value;
};

struct TComponentImage {
    std::string ClassName;
    std::string Name;
    std::vector<TImageProperty> Properties;
    // The property of that name, or nothing.
    const TImageValue* Find(const std::string& name) const;
};

// 10-byte x87 extended reals.
void DoubleToExtended(double value, uint8_t out[10]);
double ExtendedToDouble(const uint8_t in[10]);

// Appends component images to a byte string.
class TComponentImageWriter {
public:
    explicit TComponentImageWriter(std::string& out) : out_(out) {}
    void Begin(const std::string& className);
    void End();
    // The smallest of tags 2, 3, 4 (values beyond 32 bits are cut to 32).
    void Integer(const std::string& name, int64_t value);
    // Tag 6 below 256 characters, else tag 12.
    void String(const std::string& name, const std::string& value);
    void Boolean(const std::string& name, bool value);
    void Ident(const std::string& name, const std::string& ident);
    void Set(const std::string& name, const std::vector<std::string>& elements);
    void Extended(const std::string& name, double value);
    void Binary(const std::string& name, const std::string& bytes);
    void StringList(const std::string& name, const std::vector<std::string>& lines);
    void Nil(const std::string& name);

private:
    void ShortString(const std::string& s);
    void Tag(TValueTag tag) { out_ += static_cast<char>(tag); }
    void Le(uint64_t v, int bytes);
    std::string& out_;
};

// Reads component images from bytes; every length is checked against the bytes left.
class TComponentImageReader {
public:
    TComponentImageReader(const void* data, std::size_t size)
        : p_(static_cast<const uint8_t*>(data)), size_(size) {}
    std::size_t Position() const { return pos_; }
    std::size_t Size() const { return size_; }
    // Raises EStreamReadError for anything that is no complete image.
    TComponentImage ReadImage();

private:
    uint8_t Byte();
    uint64_t Le(int bytes);
    std::string Bytes(std::size_t n);
    std::string ShortString();
    TImageValue Value(int depth);
    const uint8_t* p_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// ---- Name tables ---------------------------------------------------------------------------------

// Colours with a name ("clBlack", "clWindow", "clNone", ...): the name, or nothing for a colour
// without one. IdentToColor: false for a name that is no colour.
std::optional<std::string> ColorToIdent(TColor color);
bool IdentToColor(const std::string& ident, TColor& color);
// Cursors with a name ("crDefault" 0, "crArrow" -2, "crHourGlass" -11, ...).
std::optional<std::string> CursorToIdent(int cursor);
bool IdentToCursor(const std::string& ident, int& cursor);

const char* AlignmentName(TAlignment value);
const char* VAlignmentName(TVAlignment value);
const char* BrushStyleName(TBrushStyle value);
const char* EditorTypeName(TEditorType value);
const char* CellTypeName(TCellType value);
const char* CellVAlignName(TCellVAlign value);
const char* CellHAlignName(TCellHAlign value);
bool ParseAlignment(const std::string& s, TAlignment& v);
bool ParseVAlignment(const std::string& s, TVAlignment& v);
bool ParseBrushStyle(const std::string& s, TBrushStyle& v);
bool ParseEditorType(const std::string& s, TEditorType& v);
bool ParseCellType(const std::string& s, TCellType& v);
bool ParseCellVAlign(const std::string& s, TCellVAlign& v);
bool ParseCellHAlign(const std::string& s, TCellHAlign& v);
std::vector<std::string> FontStyleNames(TFontStyles styles);

// ---- The grid a stream reads and writes ---------------------------------------------------------

// A number unique to a grid in this process, for the stream header's ID.
int32_t NewGridStreamID();

class TCellStreamGrid {
public:
    virtual ~TCellStreamGrid() = default;
    virtual int ColCount() const = 0;
    virtual int RowCount() const = 0;
    virtual int FixedCols() const = 0;
    virtual int FixedRows() const = 0;
    virtual int ColWidth(int col) const = 0;
    virtual int RowHeight(int row) const = 0;
    virtual int32_t StreamID() const = 0;
    // A range of all cells is a full grid with the fixed cells included, else without them.
    virtual bool IncludeFixedCells() const = 0;

    // The store's column of a column as the grid shows it (they differ while columns are hidden).
    virtual int RealCol(int col) const { return col; }
    virtual std::string GetDisplayText(int col, int row) = 0;
    virtual void SetCellText(int col, int row, const std::string& text) = 0;
    virtual TCellProperties* CellProperties(int col, int row) = 0;
    // Creates the record when there is none.
    virtual TCellProperties* GetCellProperties(int col, int row) = 0;
    virtual TCellGraphic* CellGraphic(int col, int row) = 0;
    // A new graphic of the grid's (an old one is removed first).
    virtual TCellGraphic* CreateCellGraphic(int col, int row) = 0;
    // A string list or integer list the grid owns from now on (through the graphic that refers to it).
    virtual void ClearAll() = 0;
    virtual void SetColCount(int count) = 0;
    virtual void SetRowCount(int count) = 0;
    virtual void SetColWidth(int col, int width) = 0;
    virtual void SetRowHeight(int row, int height) = 0;

    // Notifications: stage 0 before, 1 for each row, 2 after; percent of rows written.
    virtual void CopyProgress(int stage, int row) { (void)stage, (void)row; }
    virtual bool HasFileProgress() const { return false; }
    virtual void FileProgress(int percent) { (void)percent; }

    // The payloads of pictures: file images of bitmaps (BMP) and icons (ICO), a picture's graphic
    // class name and data, a file picture's file name. False (nothing) where the object is none of
    // these or cannot be converted; then the graphic travels without its data.
    virtual bool BitmapData(TObject* bitmap, std::string& bmp) { (void)bitmap, (void)bmp; return false; }
    virtual TObject* BitmapFromData(const std::string& bmp) { (void)bmp; return nullptr; }
    virtual bool IconData(TObject* icon, std::string& ico) { (void)icon, (void)ico; return false; }
    virtual TObject* IconFromData(const std::string& ico) { (void)ico; return nullptr; }
    virtual bool PictureData(TObject* picture, std::string& className, std::string& data) {
        (void)picture, (void)className, (void)data;
        return false;
    }
    virtual TObject* PictureFromData(const std::string& className, const std::string& data) {
        (void)className, (void)data;
        return nullptr;
    }
    virtual bool FilePictureName(TObject* picture, std::string& fileName) { (void)picture, (void)fileName; return false; }
    virtual TObject* FilePictureFromName(const std::string& fileName) { (void)fileName; return nullptr; }
};

// The stream over a grid's data and cell model: counts, sizes and cells as the model keeps them.
class TModelCellStreamGrid : public TCellStreamGrid {
public:
    TModelCellStreamGrid(TStringGridData& data, TCellModel& model, int32_t id, bool includeFixedCells = true)
        : data_(data), model_(model), id_(id), includeFixed_(includeFixedCells) {}
    int ColCount() const override { return data_.Cols.Count(); }
    int RowCount() const override { return data_.Rows.Count(); }
    int FixedCols() const override { return data_.Cols.Fixed(); }
    int FixedRows() const override { return data_.Rows.Fixed(); }
    int ColWidth(int col) const override { return data_.Cols.Size(col); }
    int RowHeight(int row) const override { return data_.Rows.Size(row); }
    int32_t StreamID() const override { return id_; }
    bool IncludeFixedCells() const override { return includeFixed_; }
    std::string GetDisplayText(int col, int row) override { return model_.GetDisplayText(col, row); }
    void SetCellText(int col, int row, const std::string& text) override { model_.SetCellText(col, row, text); }
    TCellProperties* CellProperties(int col, int row) override { return model_.CellProperties(col, row); }
    TCellProperties* GetCellProperties(int col, int row) override { return model_.GetCellProperties(col, row); }
    TCellGraphic* CellGraphic(int col, int row) override;
    TCellGraphic* CreateCellGraphic(int col, int row) override;
    void ClearAll() override;
    void SetColCount(int count) override { data_.Cols.SetCount(count); }
    void SetRowCount(int count) override { data_.Rows.SetCount(count); }
    void SetColWidth(int col, int width) override { data_.Cols.SetSize(col, width); }
    void SetRowHeight(int row, int height) override { data_.Rows.SetSize(row, height); }

protected:
    TStringGridData& data_;
    TCellModel& model_;

private:
    int32_t id_;
    bool includeFixed_;
};

// The header image of a stream.
struct TCellStreamHeader {
    int ColCount = 0;
    int RowCount = 0;
    std::string ColWidths;
    std::string RowHeights;
    bool FullGrid = false;
    int32_t ID = 0;
};

// The largest grid a stream may ask for.
inline constexpr int kMaxStreamRows = 1048576;
inline constexpr int kMaxStreamCols = 16384;

// Appends the cell stream of the range (left, top, right, bottom, edges included).
void WriteCellStream(TCellStreamGrid& grid, const TGridRect& range, std::string& out);

struct TCellStreamResult {
    TCellStreamHeader Header;
    int CellsPlaced = 0;
    // The block the placed cells cover (Left > Right when none was placed).
    TGridRect Placed{0, 0, -1, -1};
};

// Places the cells of a stream with its first cell at (col, row); a full-grid stream puts every
// cell at its own position. Merge records whose block the paste cut are mended to plain cells or
// cut blocks. Raises EStreamReadError for a broken stream after mending what it had placed.
TCellStreamResult ReadCellStream(TCellStreamGrid& grid, int col, int row, const std::string& stream);
// The header image alone.
TCellStreamHeader ReadCellStreamHeader(const std::string& stream);

}  // namespace components

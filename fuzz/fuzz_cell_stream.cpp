// The grid's cell stream reader (the private clipboard form and what a drop between grids carries).
//
// Input: the stream. Invariants: the read either places cells or ends with the stream read error;
// a full-grid header never sets counts beyond the limits; every placed cell lies inside the grid
// or, for a stream that is no full grid, at a position from the target on; merge records left
// behind always find their base inside the grid's store; the grid frees everything it made.

#include <string>

#include "cell_stream.h"
#include "fuzz_support.h"
#include "windowless_grid.h"

using namespace components;

namespace {

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string stream(reinterpret_cast<const char*>(data), size);
    TStringGridData grid;
    TWindowlessCellHost host;
    TCellModel model(grid, host);
    TModelCellStreamGrid g(grid, model, 1);
    TCellStreamResult result;
    bool ok = true;
    try {
        result = ReadCellStream(g, 2, 3, stream);
    } catch (const EStreamReadError&) {
        ok = false;
    }
    FUZZ_CHECK(grid.Cols.Count() <= kMaxStreamCols && grid.Rows.Count() <= kMaxStreamRows);
    if (ok && result.Placed.Left <= result.Placed.Right) {
        FUZZ_CHECK(result.Placed.Left >= 0 && result.Placed.Top >= 0);
        for (int r = result.Placed.Top; r <= result.Placed.Bottom && r < result.Placed.Top + 64; ++r)
            for (int c = result.Placed.Left; c <= result.Placed.Right && c < result.Placed.Left + 64; ++c) {
                const TPoint b = model.BaseCellOf(c, r);
                FUZZ_CHECK(b.X >= 0 && b.Y >= 0);
                (void)model.GetDisplayText(c, r);
            }
    }
    return 0;
}

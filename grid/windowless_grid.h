#pragma once
// Grid data with its cell model and no window: the host repaints nothing and fires no display-text
// events. For work on cells that no widget shows (imports into a scratch grid, tests, fuzz targets,
// benchmarks).

#include <string>

#include "BaseGrid.h"

namespace components {

class TWindowlessCellHost : public TCellModelHost {
public:
    void RepaintCell(int, int) override {}
    bool HasParentWindow() const override { return false; }
    void FooterRowTextChanged() override {}
    void FireGetDisplText(int, int, std::string&) override {}
    bool HasDisplWideTextEvent() const override { return false; }
    void FireGetDisplWideText(int, int, std::u16string&) override {}
};

struct TWindowlessGrid {
    TStringGridData Data;
    TWindowlessCellHost Host;
    TCellModel Model{Data, Host};
};

}  // namespace components

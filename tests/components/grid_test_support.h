#pragma once
// The grid the widget tests of the string grid work on.

#include <QWidget>

#include "ExtGrid.h"

namespace krbsw_test {

// A grid of 6 columns and 12 rows (one fixed row and column, 64 x 21 pixel cells) without a frame,
// covering 400 x 300 pixels of the host, loaded.
template <class Grid = components::TExtStringGrid>
Grid* PlaceTestGrid(QWidget* host) {
    auto* g = new Grid(host);
    g->setFrameShape(QFrame::NoFrame);
    g->setGeometry(0, 0, 400, 300);
    g->SetColCount(6);
    g->SetRowCount(12);
    g->Loaded();
    return g;
}

}  // namespace krbsw_test

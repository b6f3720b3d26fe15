#pragma once
// The grid the widget tests of the string grid work on.

#include <QApplication>
#include <QWidget>

#include "ExtGrid.h"
#include "ui_paint_support.h"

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

// The painting tests' grid: no frame, no scroll bars, 11-pixel fonts, the standard look, cells of
// 80 x 24 pixels in the given counts and client size, and no cell selected.
inline void SetUpPaintGrid(components::TExtStringGrid& g, int cols, int rows, int width, int height) {
    g.setFrameShape(QFrame::NoFrame);
    g.SetScrollBars(components::TScrollStyle::ssNone);
    g.Font() = TestFont(11);
    g.SetFixedFont(TestFont(11));
    g.SetColCount(cols);
    g.SetRowCount(rows);
    g.SetDefaultColWidth(80);
    g.SetDefaultRowHeight(24);
    g.SetLook(components::TGridLook::glStandard);
    g.resize(width, height);
}

inline void SelectNoCell(components::TExtStringGrid& g) {
    g.SetSelection({g.ColCount(), g.RowCount(), g.ColCount(), g.RowCount()});
}

// Every cell's editor is of this kind.
inline void UseEditorKind(components::TExtStringGrid& g, components::TEditorType kind) {
    g.OnGetEditorType = [kind](components::TExtStringGrid*, int, int, components::TEditorType& e) { e = kind; };
}

// Opens the cell's editor as F2 does.
inline void OpenEditorAt(components::TExtStringGrid& g, int col, int row) {
    g.FocusCell(col, row, true);
    g.ShowEditor();
    QApplication::processEvents();
}

}  // namespace krbsw_test

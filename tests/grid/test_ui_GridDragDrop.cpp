// The grid's drag and drop on QMimeData and synthetic drag events: the base of esgdd, the drop
// target (text, rich text, columns, files), the drag start and moves inside one grid.

#include <gtest/gtest.h>

#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QUrl>

#include <fstream>

#include "ExtGrid.h"
#include "component_errors.h"
#include "esgdd.h"
#include "gui_app.h"

using namespace components;
using namespace krbsw_test;

namespace {

struct AppFirst {
    AppFirst() { App(); }
};

QPoint CellCentre(TExtStringGrid& g, int col, int row) {
    const TRect r = g.CellRect(col, row);
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
}

// One drag over a widget's viewport: enter, move, drop; the action the drop took.
struct DragResult {
    bool entered = false;
    bool moveAccepted = false;
    Qt::DropAction action = Qt::IgnoreAction;
};

DragResult PlayDrag(TExtStringGrid& g, QPoint at, const QMimeData* mime, Qt::KeyboardModifiers keys = Qt::NoModifier,
                    Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction) {
    DragResult result;
    QWidget* vp = g.viewport();
    QDragEnterEvent enter(at, actions, mime, Qt::LeftButton, keys);
    QCoreApplication::sendEvent(vp, &enter);
    result.entered = enter.isAccepted();
    QDragMoveEvent move(at, actions, mime, Qt::LeftButton, keys);
    QCoreApplication::sendEvent(vp, &move);
    result.moveAccepted = move.isAccepted();
    if (!result.moveAccepted) {
        // As Qt does: no drop where the last move was refused.
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(vp, &leave);
        return result;
    }
    QDropEvent drop(QPointF(at), actions, mime, Qt::LeftButton, keys);
    QCoreApplication::sendEvent(vp, &drop);
    result.action = drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    return result;
}

QMimeData* TextMime(const QString& text) {
    auto* m = new QMimeData;
    m->setText(text);
    return m;
}

struct GridDragDropTest : ::testing::Test, AppFirst {
    TExtStringGrid g;
    GridDragDropTest() {
        g.SetColCount(4);
        g.SetRowCount(8);
        g.SetOptions(g.Options() | goEditing);
        g.resize(400, 300);
        g.show();
        g.DragDropSettings().SetOleDropTarget(true);
        g.Loaded();
    }
    ~GridDragDropTest() override {
        TESGDropSource::SetDragRunner(nullptr);
        AllowRichTextDrops(false);
    }
};

}  // namespace

TEST(GridDragBase, DataObjectsFormatsAndEffects) {
    App();
    // A column drag lists the text forms before the column but hands out only the column.
    TSourceDataObject column("", 3, "");
    EXPECT_EQ(column.formats(), (QStringList{"text/plain", "text/rtf", GridColumnMimeType()}));
    EXPECT_FALSE(column.hasFormat("text/plain"));
    EXPECT_TRUE(column.hasFormat(GridColumnMimeType()));
    TEnumFormats reader(&column);
    EXPECT_TRUE(reader.OffersText());
    EXPECT_TRUE(reader.OffersColumn());
    EXPECT_EQ(reader.DroppedColumn(), 3);
    EXPECT_EQ(column.data(GridColumnMimeType()), QByteArray("\x03\x00\x00\x00", 4));
    // Rich text only with the switch and a text beside it.
    TSourceDataObject text("plain", -1, "{\\rtf1 x}");
    EXPECT_FALSE(text.hasFormat("text/rtf"));
    AllowRichTextDrops(true);
    EXPECT_TRUE(text.hasFormat("text/rtf"));
    EXPECT_TRUE(TSourceDataObject("plain", -1, "").formats().contains("text/rtf"));
    EXPECT_FALSE(TSourceDataObject("plain", -1, "").hasFormat("text/rtf"));  // an empty rich text is refused
    AllowRichTextDrops(false);
    EXPECT_EQ(TEnumFormats(&text).DroppedColumn(), -1);
    EXPECT_EQ(TEnumFormats(&text).DroppedText(), "plain");
    // Effects: Ctrl copies; else move where allowed.
    EXPECT_EQ(PickDropEffect(Qt::NoModifier, Qt::CopyAction | Qt::MoveAction), Qt::MoveAction);
    EXPECT_EQ(PickDropEffect(Qt::NoModifier, Qt::CopyAction), Qt::CopyAction);
    EXPECT_EQ(PickDropEffect(Qt::ControlModifier, Qt::CopyAction | Qt::MoveAction), Qt::CopyAction);
}

TEST_F(GridDragDropTest, TextDropsIntoTheCellUnderThePointer) {
    std::unique_ptr<QMimeData> mime(TextMime(QString::fromUtf8("a\t\u00e4\r\nb\tc")));
    TGridRect dropped{};
    g.OnOleDropped = [&](TExtStringGrid*, TGridRect r) { dropped = r; };
    const DragResult r = PlayDrag(g, CellCentre(g, 1, 2), mime.get());
    EXPECT_TRUE(r.moveAccepted);
    EXPECT_EQ(r.action, Qt::MoveAction);
    EXPECT_EQ(g.Cells(1, 2), "a");
    EXPECT_EQ(g.Cells(2, 2), "\xE4");
    EXPECT_EQ(g.Cells(2, 3), "c");
    EXPECT_EQ(dropped, (TGridRect{1, 2, 2, 3}));
    EXPECT_EQ(g.Selection(), dropped);
    // Ctrl copies.
    EXPECT_EQ(PlayDrag(g, CellCentre(g, 1, 5), mime.get(), Qt::ControlModifier).action, Qt::CopyAction);
}

TEST_F(GridDragDropTest, RefusedDropsChangeNothing) {
    std::unique_ptr<QMimeData> mime(TextMime("x"));
    // Over a fixed row.
    EXPECT_FALSE(PlayDrag(g, CellCentre(g, 1, 0), mime.get()).moveAccepted);
    // Refused by the handler; the drop itself then goes through only when the handler allows it.
    g.OnOleDragOver = [](TExtStringGrid*, int, int, bool& allow) { allow = false; };
    EXPECT_FALSE(PlayDrag(g, CellCentre(g, 1, 1), mime.get()).moveAccepted);
    g.OnOleDragOver = nullptr;
    g.OnOleDrop = [](TExtStringGrid*, int, int, const std::string&, bool& allow) { allow = false; };
    PlayDrag(g, CellCentre(g, 1, 1), mime.get());
    EXPECT_EQ(g.Cells(1, 1), "");
    g.OnOleDrop = nullptr;
    // Text is not taken while accept text is off; a column drag counts as text.
    g.DragDropSettings().OleAcceptText = false;
    g.Loaded();
    DragResult r = PlayDrag(g, CellCentre(g, 1, 1), mime.get());
    EXPECT_FALSE(r.moveAccepted);
    EXPECT_EQ(r.action, Qt::IgnoreAction);
    EXPECT_EQ(g.Cells(1, 1), "");
    TSourceDataObject column("", 2, "");
    int droppedCol = -1;
    g.OnOleDropCol = [&](TExtStringGrid*, int, int, int c) { droppedCol = c; };
    PlayDrag(g, CellCentre(g, 2, 0), &column);
    EXPECT_EQ(droppedCol, -1);
    g.DragDropSettings().OleAcceptText = true;
    g.Loaded();
    r = PlayDrag(g, CellCentre(g, 2, 0), &column);
    EXPECT_TRUE(r.moveAccepted);  // a column goes onto a header over a body column
    EXPECT_EQ(droppedCol, 2);
    EXPECT_FALSE(PlayDrag(g, CellCentre(g, 2, 3), &column).moveAccepted);
    // Rich text alone only with the switch.
    QMimeData rtf;
    rtf.setData("text/rtf", "{\\rtf1 r}");
    EXPECT_FALSE(PlayDrag(g, CellCentre(g, 3, 3), &rtf).moveAccepted);
    g.DragDropSettings().SetOleDropRTF(true);
    PlayDrag(g, CellCentre(g, 3, 3), &rtf);
    EXPECT_EQ(g.Cells(3, 3), "{\\rtf1 r}");
    // Without registration nothing is taken.
    g.DragDropSettings().SetOleDropTarget(false);
    EXPECT_FALSE(PlayDrag(g, CellCentre(g, 1, 1), mime.get()).entered);
}

TEST_F(GridDragDropTest, DroppedFiles) {
    const std::string dir = ::testing::TempDir();
    const std::string csv = dir + "drop.csv";
    std::ofstream(csv, std::ios::binary) << "p;q\r\n1;2\r\n";
    const std::string both = dir + "drop.csv.xls";
    std::ofstream(both, std::ios::binary) << "u;v\r\n";
    std::vector<std::string> reports;
    SetComponentErrorReporter([&](const std::string&, const std::string& m) { reports.push_back(m); });
    QMimeData two;
    two.setUrls({QUrl::fromLocalFile(QString::fromStdString(csv)), QUrl::fromLocalFile(QString::fromStdString(both))});
    PlayDrag(g, CellCentre(g, 1, 1), &two);
    EXPECT_EQ(g.Cells(0, 0), "");  // two files: nothing
    QMimeData one;
    one.setUrls({QUrl::fromLocalFile(QString::fromStdString(csv))});
    std::string fileSeen;
    g.OnOleDropFile = [&](TExtStringGrid*, int, int, const std::string& name, bool&) { fileSeen = name; };
    PlayDrag(g, CellCentre(g, 1, 1), &one);
    EXPECT_EQ(fileSeen, csv);
    EXPECT_EQ(g.Cells(0, 0), "p");
    EXPECT_EQ(g.Cells(1, 1), "2");
    EXPECT_TRUE(reports.empty());
    // .csv.xls: loaded as CSV, then the workbook import fails and is reported at the drop.
    QMimeData csvXls;
    csvXls.setUrls({QUrl::fromLocalFile(QString::fromStdString(both))});
    PlayDrag(g, CellCentre(g, 1, 1), &csvXls);
    EXPECT_EQ(g.Cells(0, 0), "u");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "Cannot open file " + both);
    // An unreadable .csv: reported, the grid unchanged.
    QMimeData gone;
    gone.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir + "gone.csv"))});
    const int rows = g.RowCount();
    PlayDrag(g, CellCentre(g, 1, 1), &gone);
    EXPECT_EQ(reports.size(), 2u);
    EXPECT_EQ(g.RowCount(), rows);
    EXPECT_EQ(g.Cells(0, 0), "u");
    SetComponentErrorReporter(nullptr);
}

// ---- drags started by the grid ----

namespace {

struct RowMoveTest : ::testing::Test, AppFirst {
    TExtStringGrid g;
    std::vector<std::string> effects;
    RowMoveTest() {
        g.SetColCount(2);
        g.SetRowCount(7);
        g.SetFixedCols(0);
        g.SetOptions(g.Options() | goEditing | goRowSelect);
        for (int r = 1; r < 7; ++r) {
            g.SetCells(0, r, "r" + std::to_string(r));
            g.SetCells(1, r, "x" + std::to_string(r));
        }
        g.resize(400, 400);
        g.show();
        g.DragDropSettings().OleDropSource = true;
        g.DragDropSettings().OleEntireRows = true;
        g.DragDropSettings().SetOleDropTarget(true);
        g.Loaded();
        g.OnOleDragStop = [&](TExtStringGrid*, int32_t e) { effects.push_back(std::to_string(e)); };
    }
    ~RowMoveTest() override { TESGDropSource::SetDragRunner(nullptr); }
    // The drag is dropped onto the cell of this grid.
    void DropAt(int col, int row) {
        TESGDropSource::SetDragRunner([this, col, row](QDrag& drag, Qt::DropActions) {
            return PlayDrag(g, CellCentre(g, col, row), drag.mimeData()).action;
        });
    }
    bool Drag(int fromRow, int dy) {
        const QPoint p = CellCentre(g, 0, fromRow);
        g.ArmOleDrag(p.x(), p.y());
        return g.OleDragStart(p.x(), p.y() + dy);
    }
    std::vector<std::string> Column0() {
        std::vector<std::string> v;
        for (int r = 1; r < g.RowCount(); ++r) v.push_back(g.Cells(0, r));
        return v;
    }
};

}  // namespace

TEST_F(RowMoveTest, ThreePixelsStartNothingFourDo) {
    int runs = 0;
    TESGDropSource::SetDragRunner([&](QDrag&, Qt::DropActions) {
        ++runs;
        return Qt::IgnoreAction;
    });
    g.SetSelection({0, 2, 1, 2});
    const QPoint p = CellCentre(g, 0, 2);
    g.ArmOleDrag(p.x(), p.y());
    EXPECT_FALSE(g.OleDragStart(p.x() + 3, p.y()));
    EXPECT_FALSE(g.OleDragStart(p.x(), p.y() + 3));
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(g.OleDragStart(p.x(), p.y() + 4));
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(g.OleDragArmed());
    EXPECT_TRUE(effects.empty());  // cancelled: no stop event
    EXPECT_EQ(g.Cells(0, 2), "r2");
}

TEST_F(RowMoveTest, RowsMoveInsideTheGridBelowAndAboveTheTarget) {
    g.DragDropSettings().OleInsertRows = true;
    g.DragDropSettings().OleRemoveRows = true;
    g.SetSelection({0, 2, 1, 3});
    EXPECT_EQ(g.BuildDragText(), "r2\tx2\r\nr3\tx3");
    DropAt(0, 5);
    ASSERT_TRUE(Drag(2, 5));
    EXPECT_EQ(Column0(), (std::vector<std::string>{"r1", "r4", "r2", "r3", "r5", "r6"}));
    EXPECT_EQ(g.Cells(1, 3), "x2");
    EXPECT_EQ(effects, (std::vector<std::string>{"2"}));
    // Rows dragged up.
    g.SetSelection({0, 4, 1, 5});
    DropAt(0, 1);
    ASSERT_TRUE(Drag(4, 5));
    EXPECT_EQ(Column0(), (std::vector<std::string>{"r3", "r5", "r1", "r4", "r2", "r6"}));
}

TEST_F(RowMoveTest, AMovedBlockKeepsWhatTheDropWrote) {
    // Without inserted rows a block dragged one row down loses nothing of what was dropped.
    g.SetSelection({0, 2, 1, 3});
    DropAt(0, 3);
    ASSERT_TRUE(Drag(2, 5));
    EXPECT_EQ(Column0(), (std::vector<std::string>{"r1", "", "r2", "r3", "r5", "r6"}));
    // With inserted rows and no removal the clear follows the rows the insertion pushed down.
    g.DragDropSettings().OleInsertRows = true;
    g.SetSelection({0, 3, 1, 4});
    DropAt(0, 1);
    ASSERT_TRUE(Drag(3, 5));
    EXPECT_EQ(Column0(), (std::vector<std::string>{"r2", "r3", "r1", "", "", "", "r5", "r6"}));
}

TEST_F(RowMoveTest, ColumnDragsAndTheRefusingHandler) {
    g.SetFixedRows(1);
    g.SetCells(1, 0, "Head");
    g.DragDropSettings().OleColumnDragDrop = true;
    int dropped = -1;
    g.OnOleDropCol = [&](TExtStringGrid*, int, int, int c) { dropped = c; };
    DropAt(0, 0);
    const QPoint p = CellCentre(g, 1, 0);
    g.ArmOleDrag(p.x(), p.y());
    ASSERT_TRUE(g.OleDragStart(p.x(), p.y() + 5));
    EXPECT_EQ(dropped, 1);
    EXPECT_EQ(g.PopupButton()->Caption(), "Head");
    EXPECT_FALSE(g.PopupButton()->isVisible());
    // OnOleDrag refuses: no drag runs.
    int runs = 0;
    TESGDropSource::SetDragRunner([&](QDrag&, Qt::DropActions) {
        ++runs;
        return Qt::MoveAction;
    });
    g.OnOleDrag = [](TExtStringGrid*, int, int, const std::string&, bool& allow) { allow = false; };
    g.SetSelection({0, 2, 1, 2});
    EXPECT_TRUE(Drag(2, 6));
    EXPECT_EQ(runs, 0);
    // Without OleDropSource the grid goes on selecting.
    g.OnOleDrag = nullptr;
    g.DragDropSettings().OleDropSource = false;
    EXPECT_FALSE(Drag(2, 6));
    EXPECT_EQ(runs, 0);
}

TEST_F(GridDragDropTest, FeedbackArrowsAndAutoScroll) {
    std::unique_ptr<QMimeData> mime(TextMime("x"));
    QWidget* vp = g.viewport();
    QDragEnterEvent enter(CellCentre(g, 1, 2), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(vp, &enter);
    QDragMoveEvent move(CellCentre(g, 1, 2), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(vp, &move);
    EXPECT_TRUE(g.ArrowWindow(2)->isVisible());
    EXPECT_EQ(g.ArrowWindow(2)->pos(), vp->mapToGlobal(QPoint(g.CellRect(1, 2).Left - 10, g.CellRect(1, 2).Top)));
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(vp, &leave);
    EXPECT_FALSE(g.ArrowWindow(2)->isVisible());
    // Over the header row of a grid scrolled down: one row up, and no drop there.
    g.SetRowCount(60);
    g.SetTopRow(5);
    ASSERT_EQ(g.TopRow(), 5);
    QDragEnterEvent again(CellCentre(g, 1, 0), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(vp, &again);
    QDragMoveEvent overHeader(CellCentre(g, 1, 0), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(vp, &overHeader);
    EXPECT_EQ(g.TopRow(), 4);
    EXPECT_FALSE(overHeader.isAccepted());
    EXPECT_FALSE(g.ArrowWindow(2)->isVisible());
    // A column over a header cell shows the arrows above and below it.
    TSourceDataObject column("", 1, "");
    QDragEnterEvent enterCol(CellCentre(g, 2, 0), Qt::CopyAction | Qt::MoveAction, &column, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(vp, &enterCol);
    QDragMoveEvent moveCol(CellCentre(g, 2, 0), Qt::CopyAction | Qt::MoveAction, &column, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(vp, &moveCol);
    EXPECT_TRUE(g.ArrowWindow(0)->isVisible());
    EXPECT_TRUE(g.ArrowWindow(1)->isVisible());
    EXPECT_EQ(g.TopRow(), 4);  // a column drag does not scroll
}

TEST_F(RowMoveTest, RemovedRowsAreTheDraggedOnesWhenNoRowsWereInserted) {
    g.DragDropSettings().OleRemoveRows = true;
    g.SetSelection({0, 4, 1, 5});
    DropAt(0, 2);
    ASSERT_TRUE(Drag(4, 5));
    // The drop overwrote rows 2 and 3; the dragged rows 4 and 5 are the ones removed.
    EXPECT_EQ(Column0(), (std::vector<std::string>{"r1", "r4", "r5", "r6"}));
}

TEST_F(RowMoveTest, CopiesAndCopyAlwaysKeepTheDraggedCells) {
    std::vector<std::pair<int, int>> starts;
    g.OnOleDragStart = [&](TExtStringGrid*, int row, int col) { starts.emplace_back(row, col); };
    g.SetSelection({0, 1, 1, 1});
    // A drop with Ctrl held copies.
    TESGDropSource::SetDragRunner([this](QDrag& drag, Qt::DropActions) {
        return PlayDrag(g, CellCentre(g, 0, 6), drag.mimeData(), Qt::ControlModifier).action;
    });
    ASSERT_TRUE(Drag(1, 5));
    EXPECT_EQ(starts, (std::vector<std::pair<int, int>>{{1, 0}}));
    EXPECT_EQ(effects, (std::vector<std::string>{"1"}));
    EXPECT_EQ(Column0(), (std::vector<std::string>{"r1", "r2", "r3", "r4", "r5", "r1"}));
    // A move with OleCopyAlways clears nothing.
    g.DragDropSettings().OleCopyAlways = true;
    g.SetSelection({0, 2, 1, 2});
    DropAt(0, 5);
    ASSERT_TRUE(Drag(2, 5));
    EXPECT_EQ(effects.back(), "2");
    EXPECT_EQ(Column0(), (std::vector<std::string>{"r1", "r2", "r3", "r4", "r2", "r1"}));
}

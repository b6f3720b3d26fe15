// A blocking wait of the main thread in a window offscreen: the window goes on painting, no timer
// fires, and the hour glass shows; input made meanwhile is kept and delivered after the wait, in the
// order it came (keys to the window that has the keyboard then), but a click on a cancel control
// counts at once.

#include <gtest/gtest.h>

#include <QCursor>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "blocking_wait.h"
#include "blocking_wait_ui.h"
#include "gui_app.h"

namespace {

using namespace std::chrono_literals;

// Counts the paints of a widget and the texts it showed then.
class Maler : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            ++paints;
            texte.insert(static_cast<QLabel*>(o)->text());
        }
        return false;
    }
    int paints = 0;
    std::set<QString> texte;
};

void Verarbeiten(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The place of a widget's centre in its window.
QPoint InDerMitte(QWidget* w) { return w->mapTo(w->window(), w->rect().center()); }

struct Fenster {
    Fenster() {
        auto* layout = new QVBoxLayout(&fenster);
        uhr = new QLabel("0", &fenster);
        zeile = new QLineEdit(&fenster);
        knopf = new QPushButton("Knopf", &fenster);
        abbrechen = new QPushButton("Abbrechen", &fenster);
        for (QWidget* w : std::initializer_list<QWidget*>{uhr, zeile, knopf, abbrechen}) layout->addWidget(w);
        // A click on a button leaves the keyboard where it is.
        knopf->setFocusPolicy(Qt::NoFocus);
        abbrechen->setFocusPolicy(Qt::NoFocus);
        fenster.resize(300, 200);
        fenster.show();
        fenster.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&fenster));
        zeile->setFocus();
        QObject::connect(knopf, &QPushButton::clicked, [this] { folge.push_back("Knopf:" + zeile->text().toStdString()); });
        QObject::connect(abbrechen, &QPushButton::clicked, [this] { folge.push_back("Abbrechen"); });
    }
    QWidget fenster;
    QLabel* uhr;
    QLineEdit* zeile;
    QPushButton *knopf, *abbrechen;
    // What the buttons saw, in its order.
    std::vector<std::string> folge;
};

TEST(BlockingWaitUi, PaintsKeepsInputForAfterwardsInItsOrderAndRunsNoTimer) {
    Fenster f;
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(30);
    Maler maler;
    f.uhr->installEventFilter(&maler);
    Verarbeiten(100);

    BlockingWaitHandlingInstall();
    BlockingWaitCancelControl(f.abbrechen);
    int n = 0;
    bool sanduhr = true;
    QWindow* w = f.fenster.windowHandle();
    // The user's input comes through the window system during the wait: "a", a click on the button,
    // "b", a click on the cancel button, "c".
    BlockingWaitPainterSet([&] {
        f.uhr->setText(QString::number(++n));
        sanduhr = sanduhr && QGuiApplication::overrideCursor() &&
                  QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
        if (n != 5) return;
        QTest::keyClick(w, Qt::Key_A);
        QTest::mouseClick(w, Qt::LeftButton, {}, InDerMitte(f.knopf));
        QTest::keyClick(w, Qt::Key_B);
        QTest::mouseClick(w, Qt::LeftButton, {}, InDerMitte(f.abbrechen));
        QTest::keyClick(w, Qt::Key_C);
    });
    ticks = 0;
    maler.paints = 0;
    maler.texte.clear();
    {
        platform::BlockingWait warten;
        warten.SleepUntil(std::chrono::steady_clock::now() + 600ms);
    }
    const int ticksWaehrend = ticks;
    const std::vector<std::string> folgeWaehrend = f.folge;
    const QString textWaehrend = f.zeile->text();
    const int paints = maler.paints;
    const std::size_t texte = maler.texte.size();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    Verarbeiten(200);
    BlockingWaitPainterSet({});
    platform::SetBlockingWaitHooks({});

    EXPECT_GT(paints, 5);
    EXPECT_GT(texte, 5u);
    EXPECT_TRUE(sanduhr);
    EXPECT_EQ(ticksWaehrend, 0);
    // During the wait only the cancel button took its click.
    EXPECT_EQ(folgeWaehrend, std::vector<std::string>{"Abbrechen"});
    EXPECT_EQ(textWaehrend, QString());
    // Afterwards the rest, in the order it came: the button saw the "a" typed before its click, and
    // the field has all three letters.
    EXPECT_EQ(f.folge, (std::vector<std::string>{"Abbrechen", "Knopf:a"}));
    EXPECT_EQ(f.zeile->text(), QString("abc"));
    EXPECT_GT(ticks, 0);
}

// A key kept during a wait goes where a key typed then would go: a window that a click before it
// opened in front (a prompt the click asked for) gets it, not the window behind.
TEST(BlockingWaitUi, AKeptKeyGoesToTheWindowOpenedBeforeIt) {
    Fenster f;
    BlockingWaitHandlingInstall();
    QDialog prompt(&f.fenster);
    auto* code = new QLineEdit(&prompt);
    (new QVBoxLayout(&prompt))->addWidget(code);
    QString eingegeben;
    QObject::connect(f.knopf, &QPushButton::clicked, [&] {
        QTimer::singleShot(0, &prompt, [&] {
            // The prompt's own wait for the controller comes first.
            platform::BlockingWait warten;
            warten.SleepUntil(std::chrono::steady_clock::now() + 100ms);
        });
        QTimer::singleShot(500, &prompt, &QDialog::accept);
        prompt.exec();
        eingegeben = code->text();
    });
    QWindow* w = f.fenster.windowHandle();
    int n = 0;
    BlockingWaitPainterSet([&] {
        if (++n != 3) return;
        QTest::mouseClick(w, Qt::LeftButton, {}, InDerMitte(f.knopf));
        for (Qt::Key k : {Qt::Key_3, Qt::Key_4, Qt::Key_5, Qt::Key_6}) QTest::keyClick(w, k);
    });
    {
        platform::BlockingWait warten;
        warten.SleepUntil(std::chrono::steady_clock::now() + 300ms);
    }
    BlockingWaitPainterSet({});
    Verarbeiten(100);
    EXPECT_EQ(eingegeben, QString("3456"));
    EXPECT_EQ(f.zeile->text(), QString());
    platform::SetBlockingWaitHooks({});
}

}  // namespace

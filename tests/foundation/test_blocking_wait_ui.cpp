// A blocking wait of the main thread in a window offscreen: the window goes on painting, input
// made meanwhile is dropped and does not run afterwards (but a click on a cancel control counts), no
// timer fires, and the hour glass shows.

#include <gtest/gtest.h>

#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>
#include <set>
#include <thread>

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

// A click on the centre of a button, posted from another thread (as the window system's input
// comes while the main thread is busy).
void Klick(QPushButton* knopf, std::vector<QEvent*>& ereignisse) {
    const QPointF mitte = QRectF(knopf->rect()).center();
    for (QEvent::Type art : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        ereignisse.push_back(new QMouseEvent(art, mitte, knopf->mapToGlobal(mitte), Qt::LeftButton,
                                             art == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                             Qt::NoModifier));
}

TEST(BlockingWaitUi, PaintsDropsInputAndRunsNoTimer) {
    QWidget fenster;
    auto* layout = new QVBoxLayout(&fenster);
    auto* uhr = new QLabel("0", &fenster);
    auto* knopf = new QPushButton("Knopf", &fenster);
    auto* abbrechen = new QPushButton("Abbrechen", &fenster);
    layout->addWidget(uhr);
    layout->addWidget(knopf);
    layout->addWidget(abbrechen);
    fenster.resize(300, 200);
    fenster.show();
    int klicks = 0, abbruchKlicks = 0, ticks = 0;
    QObject::connect(knopf, &QPushButton::clicked, [&] { ++klicks; });
    QObject::connect(abbrechen, &QPushButton::clicked, [&] { ++abbruchKlicks; });
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(30);
    Maler maler;
    uhr->installEventFilter(&maler);
    Verarbeiten(100);

    BlockingWaitHandlingInstall();
    BlockingWaitCancelControl(abbrechen);
    int n = 0;
    bool sanduhr = true;
    BlockingWaitPainterSet([&] {
        uhr->setText(QString::number(++n));
        sanduhr = sanduhr && QGuiApplication::overrideCursor() &&
                  QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
    });
    std::vector<QEvent*> ereignisse;
    Klick(knopf, ereignisse);
    Klick(abbrechen, ereignisse);
    ticks = 0;
    maler.paints = 0;
    maler.texte.clear();
    std::thread nutzer([&] {
        std::this_thread::sleep_for(150ms);
        for (std::size_t i = 0; i < ereignisse.size(); ++i)
            QCoreApplication::postEvent(i < 2 ? knopf : abbrechen, ereignisse[i]);
    });
    {
        platform::BlockingWait warten;
        warten.SleepUntil(std::chrono::steady_clock::now() + 600ms);
    }
    nutzer.join();
    const int ticksWaehrend = ticks, klicksWaehrend = klicks;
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
    EXPECT_EQ(klicksWaehrend, 0);
    EXPECT_EQ(klicks, 0) << "a click made during the wait ran afterwards";
    EXPECT_EQ(abbruchKlicks, 1);
    EXPECT_GT(ticks, 0);
}

}  // namespace

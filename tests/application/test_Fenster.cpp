// The windows beside the editor pages offscreen, as a new user meets them: the channel monitor's
// rows, texts that fit their controls in both languages, windows that come to the front of the
// window they belong to, and the help.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QRadioButton>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <string>

#include "../foundation/gui_app.h"
#include "KRBMAIN.h"
#include "KRBVAR.h"
#include "hauptfenster_test_support.h"
#include "monitor.h"
#include "qt_text.h"

namespace {

using hauptfenster_test::TFensterTest;

// Monitor rows of switching channels with the given state bytes (kind 0, a KRP).
void Monitorzeilen(const std::vector<std::pair<const char*, uint8_t>>& zeilen) {
    MonitorKanalanzahl = static_cast<uint16_t>(zeilen.size());
    for (std::size_t i = 0; i < zeilen.size(); ++i) {
        TMonitorKanal& m = MonitorKanaele[i];
        m = TMonitorKanal{};
        m.Kanal.Name.set(zeilen[i].first);
        m.Kanal.BusAdr = 20;
        m.Kanal.Kanal = static_cast<uint16_t>(i + 1);
        m.Position = static_cast<uint16_t>(i + 1);
        Kanalzustaende[i] = TKanalzustand{zeilen[i].second, 0, 0};
    }
    Geraeteinfo.Firmwareversion = "2.18";
}

template <typename W>
W* Kind(QWidget& fenster, const char* name) {
    W* w = fenster.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

class Monitorfenster : public TFensterTest {
protected:
    using TFensterTest::TFensterTest;
    void TearDown() override {
        if (f) f->Monitor().MonitorTimer->stop();
        MonitorKanalanzahl = 0;
        TFensterTest::TearDown();
    }
    // The monitor shown with its rows, in manual mode.
    TF_SchaltKanalMonitor& Oeffnen() {
        TF_SchaltKanalMonitor& m = f->Monitor();
        m.KennzahlPruefen = [] { return true; };
        m.show();
        m.MonitorzeilenAufbauen();
        m.MonitorTimer->stop();
        QTest::mouseClick(m.B_Schalten, Qt::LeftButton);
        EXPECT_TRUE(m.ManuellModus);
        return m;
    }
};

TEST_F(Monitorfenster, ManualChoicePreselectsTheStateTheRowShows) {
    Monitorzeilen({{"Flur", 0x30}, {"Keller", 0x12}, {"Garten", 0x60}});
    TF_SchaltKanalMonitor& m = Oeffnen();
    struct Fall {
        const char* zeile;
        const char* text;
        const char* gewaehlt;
    };
    for (const Fall& fall : {Fall{"1", " KRB AUS", "R_AUS_"}, Fall{"2", " KRB EIN", "R_EIN_"},
                             Fall{"3", " KRB REG, EIN", "R_REG_"}}) {
        EXPECT_EQ(FromQString(Kind<QLabel>(m, (std::string("P_Zustand_") + fall.zeile).c_str())->text()), fall.text);
        for (const char* knopf : {"R_EIN_", "R_AUS_", "R_REG_"}) {
            const std::string name = std::string(knopf) + fall.zeile;
            EXPECT_EQ(Kind<QRadioButton>(m, name.c_str())->isChecked(), std::string(knopf) == fall.gewaehlt) << name;
        }
    }
}

}  // namespace

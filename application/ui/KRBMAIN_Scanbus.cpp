// The bus-scan page of the main window: the found channels, the channels taken into the table, the
// scan buttons and the renaming in the device. The logic lies in TScanbus; the widgets here mirror
// its lists and hand it the user's clicks and keys.

#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "KRBMAIN.h"
#include "KRBVAR.h"
#include "KRBpnet.h"
#include "KRSER32_Komp.h"
#include "Kanalseite.h"
#include "Modal.h"
#include "Scanbus.h"
#include "Seitenhilfen.h"
#include "form_Kanalname.h"
#include "qt_text.h"
#include "swtools10.h"

// Searches the bus for channels and lets the user move them between the found and the chosen list
// or rename them. B_KanaeleSuchenClick opens the page and starts B_ScanClick only when the stored
// result no longer applies; the scan reports back through the callbacks set here, which append
// rows while it runs. Row numbers index GefundeneKanaele and GewaehlteKanaele directly, so the
// lists must keep the order of those vectors. A running scan is ended through the shared flag
// Abbruch. Panels[0] and the tab TS_Schaltkanaele have to exist beforehand.
void TForm1::ScanbusseiteAnlegen() {
    scanbus_ = std::make_unique<TScanbus>(Konfiguration);
    scanbus_->Statusmeldung = [this](const std::string& text) {
        Panels[0]->setText(ToQString(text));
        // The scan runs inside the click handler, so the text is painted at once instead of
        // waiting for the event loop.
        Panels[0]->repaint();
    };
    // Called while the scan is still going on, which is why AlleKanaeleZeigen appends the missing
    // rows and does not rebuild the list.
    scanbus_->KanalGefunden = [this] { AlleKanaeleZeigen(); };
    // Returning false means the user cancelled, and name is then left as it was. It is written
    // only after the dialog was accepted.
    scanbus_->NameErfragen = [this](const Tobj_Kanalname& kanal, std::string& name) {
        TF_Kanalname fenster(Tx("Name f\xFC" "r") + " " + kanal.Beschreibung(), "", this);
        if (ModalAusfuehren(fenster) != QDialog::Accepted) return false;
        name = fenster.Name();
        return true;
    };

    auto* seite = new QVBoxLayout(Scanbus);
    auto* alle = SeitenBox(Scanbus, "GB_AlleKanaele", "Am Bus verf\xFC" "gbare Schaltkan\xE4le");
    auto* alleLayout = new QVBoxLayout(alle);
    // The lines are columns of blanks: a fixed-pitch font keeps them under their labels.
    QFont fest = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const QFontMetrics masse(fest);
    auto* kopf = new QHBoxLayout;
    // A gap between the labels would add to their widths and push them off the columns below.
    kopf->setSpacing(0);
    // The bus address is right-aligned in its three places: its label may start two places early.
    const std::pair<const char*, int> spalten[] = {
        {"Kanalname im Ger\xE4t", 25}, {"Bus-Adr.", 10}, {"Station", 9}, {"Kanal", 0}};
    for (auto [text, zeichen] : spalten) {
        auto* l = new QLabel(ToQString(text), alle);
        // The width is that many characters of the list's font, so the labels start at columns 0,
        // 25, 35 and 44. A count of 0 leaves the last label at its natural width.
        if (zeichen > 0) l->setFixedWidth(masse.horizontalAdvance(QString(zeichen, QChar('x'))));
        kopf->addWidget(l);
    }
    kopf->addStretch();
    alleLayout->addLayout(kopf);
    LB_AlleKanaele = new QListWidget(alle);
    LB_AlleKanaele->setObjectName("LB_AlleKanaele");
    LB_AlleKanaele->setFont(fest);
    alleLayout->addWidget(LB_AlleKanaele, 1);
    B_Umbenennen = SeitenKnopf(alle, "B_Umbenennen", "Markierter Kanal im Ger\xE4t umbenennen");
    alleLayout->addWidget(B_Umbenennen);

    auto* mitte = new QVBoxLayout;
    B_Kanaluebernehmen = SeitenKnopf(Scanbus, "B_Kanaluebernehmen", ">>");
    B_KanalEntfernen = SeitenKnopf(Scanbus, "B_KanalEntfernen", "<<");
    mitte->addStretch();
    mitte->addWidget(B_Kanaluebernehmen);
    mitte->addWidget(B_KanalEntfernen);
    mitte->addStretch();

    auto* gewaehlt = SeitenBox(Scanbus, "GB_gewaehlteKanaele", "Ausgew\xE4hlte Schaltkan\xE4le");
    auto* gewaehltLayout = new QVBoxLayout(gewaehlt);
    LB_gewaehlteKanaele = new QListWidget(gewaehlt);
    LB_gewaehlteKanaele->setObjectName("LB_gewaehlteKanaele");
    gewaehltLayout->addWidget(LB_gewaehlteKanaele);

    auto* listen = new QHBoxLayout;
    listen->addWidget(alle, 3);
    listen->addLayout(mitte);
    listen->addWidget(gewaehlt, 2);
    seite->addLayout(listen, 1);
    auto* unten = new QHBoxLayout;
    B_Scan = SeitenKnopf(Scanbus, "B_Scan", "Suche starten");
    B_ScanAbbrechen = SeitenKnopf(Scanbus, "B_ScanAbbrechen", "Suche abbrechen");
    // The enabled state of this button doubles as the sign that a scan is running;
    // B_UmbenennenClick reads it.
    B_ScanAbbrechen->setEnabled(false);
    B_Zurueck = SeitenKnopf(Scanbus, "B_Zurueck", "Zur\xFC" "ck");
    unten->addWidget(B_Scan);
    unten->addWidget(B_ScanAbbrechen);
    unten->addStretch();
    unten->addWidget(B_Zurueck);
    seite->addLayout(unten);

    // The channel page leads here.
    B_KanaeleSuchen = SeitenKnopf(TS_Schaltkanaele, "B_KanaeleSuchen", "Kan\xE4le suchen");
    // The button is placed only when the tab has a box layout.
    if (auto* l = qobject_cast<QBoxLayout*>(TS_Schaltkanaele->layout())) l->addWidget(B_KanaeleSuchen);

    connect(B_KanaeleSuchen, &QPushButton::clicked, this, [this] { B_KanaeleSuchenClick(); });
    connect(B_Scan, &QPushButton::clicked, this, [this] { B_ScanClick(); });
    connect(B_ScanAbbrechen, &QPushButton::clicked, this, [this] { B_ScanAbbrechenClick(); });
    connect(B_Umbenennen, &QPushButton::clicked, this, [this] { B_UmbenennenClick(); });
    connect(B_Kanaluebernehmen, &QPushButton::clicked, this, [this] { B_KanaluebernehmenClick(); });
    connect(B_KanalEntfernen, &QPushButton::clicked, this, [this] { B_KanalEntfernenClick(); });
    connect(B_Zurueck, &QPushButton::clicked, this, [this] { B_ZurueckClick(); });
    // A double click moves a channel to the other side: here into the chosen list, in the second
    // list out of it again.
    connect(LB_AlleKanaele, &QListWidget::itemDoubleClicked, this, [this] { B_KanaluebernehmenClick(); });
    connect(LB_gewaehlteKanaele, &QListWidget::itemDoubleClicked, this, [this] { B_KanalEntfernenClick(); });
    connect(Seiten, &QTabWidget::currentChanged, this, [this] {
        if (Seiten->currentWidget() == Scanbus) ScanbusEnter();
    });
    // Return and Enter take the selected channel over, like the button. Returning true keeps the
    // list from handling the key as well.
    Filtern(LB_AlleKanaele, [this](QEvent* e) {
        if (!Taste(e, Qt::Key_Return) && !Taste(e, Qt::Key_Enter)) return false;
        B_KanaluebernehmenClick();
        return true;
    });
    Filtern(LB_gewaehlteKanaele, [this](QEvent* e) {
        if (!Taste(e, Qt::Key_Delete)) return false;
        B_KanalEntfernenClick();
        return true;
    });
    // The right button renames the selected line; it does not select another one.
    Filtern(LB_AlleKanaele->viewport(), [this](QEvent* e) {
        // Mouse presses go to the viewport and not to the list widget, so the filter sits there.
        // Consuming the press keeps the list from moving its selection to the line under the
        // pointer.
        if (e->type() != QEvent::MouseButtonPress || static_cast<QMouseEvent*>(e)->button() != Qt::RightButton)
            return false;
        B_UmbenennenClick();
        return true;
    });
}

// Appends the rows that are missing, so the selection and scroll position survive while a scan
// adds channels. With 3 rows and 4 channels only the fourth is added. A channel changed in place
// is not redrawn here, so B_UmbenennenClick sets its row text itself.
void TForm1::AlleKanaeleZeigen() {
    const auto& kanaele = scanbus_->GefundeneKanaele;
    // More rows than channels means the result was started anew: with 5 old rows and 1 channel the
    // list is emptied and filled from the first.
    if (static_cast<std::size_t>(LB_AlleKanaele->count()) > kanaele.size()) LB_AlleKanaele->clear();
    for (std::size_t i = static_cast<std::size_t>(LB_AlleKanaele->count()); i < kanaele.size(); ++i)
        LB_AlleKanaele->addItem(ToQString(kanaele[i]->Listenzeile()));
}

// Rebuilds the whole list, as a removal can shift any row. Pass -1 for no selection.
void TForm1::GewaehlteKanaeleZeigen(int auswahl) {
    const QSignalBlocker sperre(LB_gewaehlteKanaele);
    LB_gewaehlteKanaele->clear();
    for (std::size_t i = 0; i < scanbus_->GewaehlteKanaele.size(); ++i)
        LB_gewaehlteKanaele->addItem(ToQString(scanbus_->GewaehlterName(i)));
    // A row beyond the end is ignored: asking for row 2 when just two rows remain leaves nothing
    // selected.
    if (auswahl >= 0 && auswahl < LB_gewaehlteKanaele->count()) LB_gewaehlteKanaele->setCurrentRow(auswahl);
    // The channel page's count is passed on here, so a change to the chosen channels has to go
    // through this method to keep it right.
    kanalseite_->AnzahlKanaeleUndParameter = scanbus_->AnzahlKanaeleUndParameter();
}

void TForm1::B_KanaeleSuchenClick() {
    // An edit in progress is settled first; when that is refused, the page is not changed.
    if (!OffeneAenderungenAblegen(B_KanaeleSuchen)) return;
    SeiteZeigen(Scanbus);
    B_Umbenennen->setEnabled(false);
    // The chosen channels are loaded and shown before any check of the connection, so the page is
    // useful offline too.
    scanbus_->GewaehlteKanaeleAnzeigen();
    GewaehlteKanaeleZeigen(-1);
    if (!GeraetOnline) {
        // The page shows what an earlier search found; a new one needs the controller, and the user
        // learns why none runs: no link (and how to connect), or no controller behind it.
        if (NichtVerbundenMelden()) return;
        // A link exists but the controller was not known to be online, so it is asked now. The
        // answer is stored in GeraetOnline, which other handlers read as well.
        GeraetOnline = GeraetIdentifizieren(Geraeteinfo, 2);
        if (!GeraetOnline) return;
    }
    const std::string verbindung = Kommunikation ? Kommunikation->Dateiname() : std::string();
    // A result from the same connection and bus address is kept, and opening the page again costs
    // no new scan.
    if (scanbus_->ErgebnisGilt(verbindung, Einstellungen.krbbusadr)) return;
    B_ScanClick();
}

void TForm1::B_ScanClick() {
    // The scan asks the bus through the controller (the button is greyed offline from the next tick).
    if (NichtVerbundenMelden()) return;
    // Both monitor windows are closed before the scan begins and are not opened again afterwards.
    MonitorSchliessen();
    ParamMonitorSchliessen();
    B_Scan->setEnabled(false);
    B_ScanAbbrechen->setEnabled(true);
    // The timer rests while the scan is on the bus and is started again below.
    Timer1->stop();
    // Notes what the result belongs to. B_KanaeleSuchenClick passes the same two values to
    // ErgebnisGilt to decide whether it still holds.
    scanbus_->ScanVerbindungsname = Kommunikation ? Kommunikation->Dateiname() : std::string();
    scanbus_->ScanBusadresse = Einstellungen.krbbusadr;
    B_Umbenennen->setEnabled(false);
    // Returns when the scan is over or was cancelled; until then the rows arrive through
    // KanalGefunden.
    scanbus_->KanaeleSuchen();
    // A cancel ends the scan and nothing after it.
    Abbruch = false;
    // The buttons change back in both cases, finished or cancelled, so a new scan can be started.
    B_Scan->setEnabled(true);
    B_ScanAbbrechen->setEnabled(false);
    Timer1->start();
}

// Sets the flag only. The buttons are restored by B_ScanClick once KanaeleSuchen has returned.
void TForm1::B_ScanAbbrechenClick() { Abbruch = true; }

void TForm1::ScanbusEnter() { SeitenknoepfeLoesen(); }

void TForm1::B_UmbenennenClick() {
    // A scan still running ends at its next request.
    if (B_ScanAbbrechen->isEnabled()) Abbruch = true;
    const int item = LB_AlleKanaele->currentRow();
    // The row must be selected, not merely current, and must still have a channel behind it: the
    // list on the screen may be longer than the vector for a moment.
    if (item < 0 || !LB_AlleKanaele->item(item)->isSelected() ||
        static_cast<std::size_t>(item) >= scanbus_->GefundeneKanaele.size())
        return;
    // A reference to the channel in the list, not a copy, so the row text taken after the renaming
    // comes from the same object that Umbenennen was asked to change.
    const Tobj_Kanalname& kanal = *scanbus_->GefundeneKanaele[static_cast<std::size_t>(item)];
    TF_Kanalname fenster(Tx("Umbennen von") + " " + kanal.Beschreibung(), kanal.Name, this);
    if (ModalAusfuehren(fenster) != QDialog::Accepted) return;
    // When the renaming does not succeed, both lists keep the old name.
    if (!scanbus_->Umbenennen(item, fenster.Name())) return;
    LB_AlleKanaele->item(item)->setText(ToQString(kanal.Listenzeile()));
    // The renamed channel may be among the chosen ones too, so that list is redrawn with its
    // current row kept.
    GewaehlteKanaeleZeigen(LB_gewaehlteKanaele->currentRow());
}

void TForm1::B_KanaluebernehmenClick() {
    const int item = LB_AlleKanaele->currentRow();
    if (item < 0 || !LB_AlleKanaele->item(item)->isSelected()) return;
    // The list is rebuilt only when the channel was really taken over; the current row stays where
    // it was.
    if (scanbus_->KanalUebernehmen(item)) GewaehlteKanaeleZeigen(LB_gewaehlteKanaele->currentRow());
}

void TForm1::B_KanalEntfernenClick() {
    const int item = LB_gewaehlteKanaele->currentRow();
    if (item < 0 || !LB_gewaehlteKanaele->item(item)->isSelected()) return;
    // KanalEntfernen returns the row to select next, not whether it removed anything. The size
    // before and after tells the two cases apart.
    const std::size_t vorher = scanbus_->GewaehlteKanaele.size();
    const int auswahl = scanbus_->KanalEntfernen(item);
    if (scanbus_->GewaehlteKanaele.size() != vorher) GewaehlteKanaeleZeigen(auswahl);
}

// Leaves by the same path as the button for the group page, with B_Zurueck named as the sender.
void TForm1::B_ZurueckClick() { B_GruppeClick(B_Zurueck); }

/*
 * Lets the user pick a connection among the .CON files of a folder, and create, edit, rename, copy
 * or delete one. Each showing reloads the list through FormShow and ListeLaden; objekte_ owns one
 * connection object per entry, keyed by the entry's pointer, so entry and object are added and
 * removed together. Name field and list follow each other: typing selects the matching entry, and
 * a selected entry fills the field. While programmatisch_ is above zero, a change of the current
 * entry does not run the click handler. New, renamed and copied files go into Programmordner, even
 * when the list shows another Ordner.
 */
#include "form_Verbindungswahl.h"

#include <QEvent>
#include <QShowEvent>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include "file_gate.h"
#include "file_names.h"
#include "KRKOM_var.h"
#include "form_Verbindungsname.h"
#include "inifile.h"
#include "obj_Verbindung.h"
#include "obj_msgdlg.h"
#include "program_folder.h"
#include "qt_text.h"
#include "swtools10.h"
#include "text_file.h"

namespace {

// Appended to every name the user enters. NameOhneEndung takes it off again in either case, so a
// file "Test.con" is listed as "Test".
constexpr const char* kEndung = ".CON";

// Entries sort without regard to case.
class Eintrag : public QListWidgetItem {
public:
    using QListWidgetItem::QListWidgetItem;
    bool operator<(const QListWidgetItem& other) const override {
        return QString::compare(text(), other.text(), Qt::CaseInsensitive) < 0;
    }
};

bool Existiert(const std::string& pfad) {
    return platform::Exists(platform::NativeName(pfad));
}

// Makes a new file with this content, writable by its owner as any new file of the user's (the
// permissions 0666 less the umask); never touches an existing one. 0 or an errno value (EEXIST when
// it exists); a file that could not be written whole is removed again.
int DateiNeuAnlegen(const std::string& pfad, const std::string& inhalt) {
    return platform::CreateNewFile(pfad, inhalt.data(), inhalt.size(), 0666);
}

// What a new connection holds until its parameter dialog saves: the kind the dialog starts with.
const char* const kNeueVerbindung = "[KRKOM-CONFIGURATION]\r\nConnectiontype=RS232\r\n";

// True when the connection object works on that file and on no other.
bool AufDerDatei(const DialogConnection& objekt, const std::string& datei) {
    // The error code overload does not throw: a file that is missing or cannot be examined gives
    // false and so counts as a different file. Files are compared by identity, so two spellings of
    // one path still match.
    std::error_code ec;
    return std::filesystem::equivalent(platform::NativeName(objekt.Dateiname()).path(), platform::NativeName(datei).path(), ec);
}

// A file the user made write-protected: it is neither changed nor deleted.
bool Schreibgeschuetzt(const std::string& datei) { return platform::IniFile(datei).IsReadOnly(); }

// Moves a file; never replaces an existing target. 0 or an errno value.
int DateiVerschiebenOhneErsetzen(const std::string& quelle, const std::string& ziel) {
    return platform::MoveToNewName(quelle, ziel);
}

}  // namespace

TF_Verbindungswahl::TF_Verbindungswahl(QWidget* parent) : KrkomFormBase(parent) {
    setObjectName("F_Verbindungswahl");
    HelpContext = 200;
    setWindowTitle(ToQString("Verbindung w\xE4" "hlen"));
    setModal(true);
    setFixedSize(600, 420);

    const int links = 10, breite = 300, knopfX = 325, knopfBreite = 265, knopfHoehe = 32;
    L_Verbindung = new QLabel(ToQString("gew\xE4" "hlte oder neue Verbindung:"), this);
    L_Verbindung->setObjectName("L_Verbindung");
    L_Verbindung->setGeometry(links, 10, breite, 20);
    E_Verbindung = new QLineEdit(this);
    E_Verbindung->setObjectName("E_Verbindung");
    E_Verbindung->setGeometry(links, 30, breite, 26);
    L_Verbindung->setBuddy(E_Verbindung);
    L_Verbindnung2 = new QLabel(ToQString("verf\xFC" "gbare Verbindungen:"), this);
    L_Verbindnung2->setObjectName("L_Verbindnung2");
    L_Verbindnung2->setGeometry(links, 64, breite, 20);
    LB_Verbindung = new QListWidget(this);
    LB_Verbindung->setObjectName("LB_Verbindung");
    LB_Verbindung->setGeometry(links, 84, breite, 180);
    // Sorting decides the row of a new entry, so entries are held by pointer and a row is looked
    // up just before it is used.
    LB_Verbindung->setSortingEnabled(true);
    LB_Verbindung->setContextMenuPolicy(Qt::CustomContextMenu);
    L_Verbindnung2->setBuddy(LB_Verbindung);

    PM_Verbindung = new QMenu(this);
    PM_Verbindung->setObjectName("PM_Verbindung");
    M_Umbenennen = PM_Verbindung->addAction("Umbennenen");
    M_Umbenennen->setObjectName("M_Umbenennen");
    M_Kopieren = PM_Verbindung->addAction("Kopieren");
    M_Kopieren->setObjectName("M_Kopieren");
    M_Loeschen = PM_Verbindung->addAction(ToQString("L\xF6" "schen"));
    M_Loeschen->setObjectName("M_Loeschen");

    auto knopf = [&](QPushButton*& b, const char* name, const char* text) {
        b = new QPushButton(ToQString(text), this);
        b->setObjectName(name);
        // The height 0 is provisional; KnoepfeAnordnen sets the real one at each showing, when it
        // is known which buttons are hidden.
        b->setGeometry(knopfX, 0, knopfBreite, knopfHoehe);
        // With autoDefault on, a button would become the default as soon as it has the focus; off,
        // Enter stays with B_choose.
        b->setAutoDefault(false);
    };
    knopf(B_new, "B_new", "&Neue Verbindung erstellen");
    knopf(B_Edit, "B_Edit", "Verbindungeinstellungen &bearbeiten");
    knopf(B_delete, "B_delete", "Verbindung &l\xF6" "schen");
    knopf(B_choose, "B_choose", "&Ausw\xE4" "hlen");
    knopf(B_cancel, "B_cancel", "&Schlie\xDF" "en");
    B_choose->setDefault(true);

    GB_Info = new QGroupBox("Info", this);
    GB_Info->setObjectName("GB_Info");
    GB_Info->setGeometry(links, 274, breite, 136);
    L_Help = new QLabel(GB_Info);
    L_Help->setObjectName("L_Help");
    L_Help->setGeometry(8, 22, breite - 16, 106);
    L_Help->setWordWrap(true);
    L_Help->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    new TastenFilter(E_Verbindung, VerbindungsnameTaste);
    // QLineEdit has no signal for a mouse click, so eventFilter picks the press out of the events.
    E_Verbindung->installEventFilter(this);
    // Fires for setText as well as for typing, so code that fills the field also brings selection
    // and buttons up to date. The text is cleaned first, because E_VerbindungChange searches the
    // list with what the field then holds.
    connect(E_Verbindung, &QLineEdit::textChanged, this, [this] {
        VerbindungsnameBereinigen(E_Verbindung);
        E_VerbindungChange();
    });
    // The counter breaks a circle: LB_VerbindungClick fills the field, the field calls
    // E_VerbindungChange, and that selects an entry again.
    connect(LB_Verbindung, &QListWidget::currentItemChanged, this, [this] {
        if (programmatisch_ == 0) LB_VerbindungClick();
    });
    // A click on the entry that is already current changes nothing and raises no
    // currentItemChanged. This signal still brings its name and description back, for example
    // after a click into the field has cleared the description.
    connect(LB_Verbindung, &QListWidget::itemClicked, this, [this] { LB_VerbindungClick(); });
    connect(LB_Verbindung, &QListWidget::itemDoubleClicked, this, [this] { LB_VerbindungDblClick(); });
    connect(LB_Verbindung, &QListWidget::itemSelectionChanged, this, [this] { KnoepfeSchalten(); });
    connect(LB_Verbindung, &QListWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PM_Verbindung->popup(LB_Verbindung->viewport()->mapToGlobal(pos)); });
    connect(M_Umbenennen, &QAction::triggered, this, [this] { UmbenennenClick(); });
    connect(M_Kopieren, &QAction::triggered, this, [this] { KopierenClick(); });
    connect(M_Loeschen, &QAction::triggered, this, [this] { M_LoeschenClick(); });
    connect(B_new, &QPushButton::clicked, this, [this] { B_newClick(); });
    connect(B_Edit, &QPushButton::clicked, this, [this] { B_EditClick(); });
    connect(B_delete, &QPushButton::clicked, this, [this] { B_deleteClick(); });
    // Verbindungsname is set before accept, so the caller finds the choice there when the dialog
    // returns.
    connect(B_choose, &QPushButton::clicked, this, [this] {
        B_chooseClick();
        accept();
    });
    connect(B_cancel, &QPushButton::clicked, this, &QDialog::reject);

    FormCreate();
    KRKOMSprache = TTxtSprache();
    // Needs its closing separator, because the new, rename and copy actions append the file name
    // directly.
    Programmordner = PfadMitTrenner(platform::ProgramFolder());
    // Without a factory ObjektErzeugen returns null for every file and the list stays empty.
    VerbindungErzeugen = DialogConnectionFactoryLesen();
}

TF_Verbindungswahl::~TF_Verbindungswahl() {
    // Raised and not lowered again: clearing the list changes the current entry, and
    // LB_VerbindungClick must not run in the middle of the destruction. The entries go before the
    // objects they stand for.
    ++programmatisch_;
    LB_Verbindung->clear();
    objekte_.clear();
}

void TF_Verbindungswahl::showEvent(QShowEvent* event) {
    KrkomFormBase::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. They must not reload the list, which would replace every object and drop the
    // user's selection.
    if (!event->spontaneous()) FormShow();
}

bool TF_Verbindungswahl::eventFilter(QObject* watched, QEvent* event) {
    // The press is only noted; it still goes on to the base class and the field, so the cursor is
    // placed as usual.
    if (watched == E_Verbindung && event->type() == QEvent::MouseButtonPress) E_VerbindungClick();
    return KrkomFormBase::eventFilter(watched, event);
}

std::string TF_Verbindungswahl::NameOhneEndung(const std::string& dateiname) {
    // Connection files are found without regard to the case of their ending.
    return FileNameWithoutSuffixIgnoringCase(PfadNormieren(dateiname), kEndung);
}

// Takes a name relative to Ordner. The check for a regular file comes first, so a folder named
// "X.CON" is not opened as an ini file.
bool TF_Verbindungswahl::IstVerbindungsdatei(const std::string& dateiname) const {
    const std::string pfad = PfadMitTrenner(Ordner) + dateiname;
    if (!platform::IsRegularFile(platform::NativeName(pfad))) return false;
    return platform::IniFile(pfad).SectionExists(kVerbindungsSektion);
}

// Compares trimmed and in capitals, so " test" finds "TEST". The entry in ausser is passed over,
// which lets a renamed connection ignore itself. Null when nothing matches.
QListWidgetItem* TF_Verbindungswahl::EintragSuchen(const std::string& name, const QListWidgetItem* ausser) const {
    const std::string gesucht = Grossbuchstaben(Trimmen(name));
    for (int i = 0; i < LB_Verbindung->count(); ++i) {
        QListWidgetItem* e = LB_Verbindung->item(i);
        if (e != ausser && Grossbuchstaben(Trimmen(FromQString(e->text()))) == gesucht) return e;
    }
    return nullptr;
}

bool TF_Verbindungswahl::IstBekannt(const std::string& name) const { return EintragSuchen(name) != nullptr; }

// Suggests a name that is not in the list; whether a file already has it is checked later by
// NameFrei. A counter at the end is cut off first, so that copies of copies do not pile up
// brackets: with "Test" and "Test(1)" listed, "Test(1)" becomes "Test" and the result is
// "Test(2)".
std::string TF_Verbindungswahl::FreierName(const std::string& name) const {
    std::string rest = Trimmen(name);
    const size_t n = rest.size();
    // Cuts a bracket around one character, the next step one around two. Both can apply in turn:
    // "Test(12)(3)" becomes "Test(12)" and then "Test".
    if (n >= 3 && rest[n - 3] == '(' && rest[n - 1] == ')') rest.resize(n - 3);
    const size_t m = rest.size();
    if (m >= 4 && rest[m - 4] == '(' && rest[m - 1] == ')') rest.resize(m - 4);
    std::string kandidat = rest;
    // The bare name is tried first; the counter is appended from 1 upwards only while the
    // candidate is taken.
    for (int zaehler = 1; IstBekannt(kandidat); ++zaehler) kandidat = rest + "(" + std::to_string(zaehler) + ")";
    return kandidat;
}

// The object stays owned by objekte_. The pointer ends with its entry, and also with the next
// ListeLaden, which builds new objects.
DialogConnection* TF_Verbindungswahl::Objekt(const std::string& eintrag) const {
    QListWidgetItem* e = EintragSuchen(eintrag);
    if (!e) return nullptr;
    auto it = objekte_.find(e);
    return it != objekte_.end() ? it->second.get() : nullptr;
}

QListWidgetItem* TF_Verbindungswahl::Ausgewaehlt() const {
    const QList<QListWidgetItem*> auswahl = LB_Verbindung->selectedItems();
    return auswahl.isEmpty() ? nullptr : auswahl.first();
}

// Selects without running LB_VerbindungClick; null selects nothing. A counter is used instead of a
// flag because these sections can nest: Auswaehlen also runs inside LB_VerbindungClick, through
// the change of the field.
void TF_Verbindungswahl::Auswaehlen(QListWidgetItem* eintrag) {
    ++programmatisch_;
    if (eintrag) {
        LB_Verbindung->setCurrentItem(eintrag);
    } else {
        LB_Verbindung->clearSelection();
        // clearSelection alone would leave the entry current, and going back to it would then
        // raise no currentItemChanged.
        LB_Verbindung->setCurrentItem(nullptr);
    }
    --programmatisch_;
}

// Null, or an entry without an object, leaves the text empty and so clears the description.
void TF_Verbindungswahl::HilfeZeigen(QListWidgetItem* eintrag) {
    std::string text;
    auto it = eintrag ? objekte_.find(eintrag) : objekte_.end();
    if (it != objekte_.end()) it->second->Beschreibung(text);
    L_Help->setText(AnzeigeText(text));
}

// Takes over the object. The counter stays raised until the object is in the map, so
// LB_VerbindungClick cannot meet an entry that has none yet.
QListWidgetItem* TF_Verbindungswahl::EintragHinzufuegen(const std::string& name,
                                                        std::unique_ptr<DialogConnection> objekt) {
    ++programmatisch_;
    auto* e = new Eintrag(ToQString(name));
    LB_Verbindung->addItem(e);
    objekte_[e] = std::move(objekt);
    --programmatisch_;
    return e;
}

// The entry must be in the list. Its object is moved out of the map first, because the pointer is
// the key and is invalid once the entry is deleted. takeItem hands ownership to the caller, hence
// the delete. It can also make another entry current, which the counter keeps from the click
// handler.
void TF_Verbindungswahl::EintragEntfernen(QListWidgetItem* eintrag) {
    ++programmatisch_;
    std::unique_ptr<DialogConnection> objekt = std::move(objekte_[eintrag]);
    objekte_.erase(eintrag);
    delete LB_Verbindung->takeItem(LB_Verbindung->row(eintrag));
    objekt.reset();
    --programmatisch_;
}

std::unique_ptr<DialogConnection> TF_Verbindungswahl::ObjektErzeugen(const std::string& dateiname) {
    if (!VerbindungErzeugen) return nullptr;
    try {
        std::unique_ptr<DialogConnection> objekt = VerbindungErzeugen(dateiname);
        // The masks are set before the object leaves this method, so they hold by the time its
        // parameters are edited.
        if (objekt) objekt->MaskenSetzen(Geraetetypmaske, Verbindungsartmaske);
        return objekt;
    } catch (const EVerbindungsParamFehler& e) {
        // While ListeLaden has a collector open, the text joins the others for one common box.
        // Without one, as after creating or copying a single file, it is shown at once.
        if (TVerbindungsdateifehler* sammlung = TVerbindungsdateifehler::Aktiv()) sammlung->Texte.push_back(e.what());
        else MsgDlg.Zeigen(e.what(), mtFehler, 0, mbOK);
        return nullptr;
    }
}

std::unique_ptr<DialogConnection> TF_Verbindungswahl::ObjektFuerDatei(const std::string& datei) {
    std::unique_ptr<DialogConnection> objekt = ObjektErzeugen(datei);
    // Listed only when its object reads and writes that very file: every action on the entry then
    // works on the file the entry shows.
    if (!objekt || !objekt->Parameter() || !AufDerDatei(*objekt, datei)) return nullptr;
    return objekt;
}

// Reads the file names, replaces all entries and objects, reports what was left out and then
// selects an entry. Pointers to entries or objects from before the call are invalid afterwards.
void TF_Verbindungswahl::ListeLaden() {
    Tstringarray namen, unbrauchbar;
    DateienSuchen(Ordner, "*.CON", namen, &unbrauchbar);
    // Files that are left out are named, all in one box: left out without a word, the user would
    // look for the connection in vain.
    std::string meldung;
    if (!unbrauchbar.empty()) {
        // Such a file cannot be opened under any name the program holds.
        std::string liste;
        for (const std::string& name : unbrauchbar) liste += PfadMitTrenner(Ordner) + name + "\n";
        meldung = Format(KRKOM_tr("Diese Verbindungsdateien k\xF6" "nnen nicht verwendet werden, weil ihr Name "
                                  "Zeichen enth\xE4" "lt, die das Programm nicht verwenden kann:\n%s"
                                  "Bitte benennen Sie sie um!"),
                         liste);
    }
    ++programmatisch_;
    LB_Verbindung->clear();
    objekte_.clear();
    --programmatisch_;
    std::vector<std::string> dateifehler;
    {
        // Must exist before the first object is made, since ObjektErzeugen looks for it through
        // Aktiv. The block ends it before the box opens, so its texts are moved out first.
        TVerbindungsdateifehler sammlung;
        for (const std::string& name : namen) {
            // A file without the connection section is no connection and is passed over without a
            // message.
            if (!IstVerbindungsdatei(name)) continue;
            if (std::unique_ptr<DialogConnection> objekt = ObjektFuerDatei(PfadMitTrenner(Ordner) + name))
                EintragHinzufuegen(NameOhneEndung(name), std::move(objekt));
        }
        dateifehler = std::move(sammlung.Texte);
    }
    if (!dateifehler.empty()) {
        // Files whose connection cannot be used: what each lacks.
        std::string liste;
        for (const std::string& text : dateifehler) liste += "- " + text + "\n";
        if (!meldung.empty()) meldung += "\n\n";
        meldung += Format(KRKOM_tr("Diese Verbindungsdateien werden nicht aufgef\xFChrt, weil ihre Verbindung nicht "
                                   "verwendet werden kann:\n%s"),
                          liste);
    }
    if (!meldung.empty()) MsgDlg.Zeigen(meldung, mtWarnung, 0, mbOK);
    QListWidgetItem* e = EintragSuchen(Verbindungsname);
    // The search ignores case but this choice does not: for "abc" an entry "ABC" is not taken, and
    // the first entry is selected instead. An empty list gives null.
    if (!e || FromQString(e->text()) != Verbindungsname) e = LB_Verbindung->count() > 0 ? LB_Verbindung->item(0) : nullptr;
    Auswaehlen(e);
    if (e) E_Verbindung->setText(e->text());
}

// Stacks the visible buttons from the bottom up, 40 apart. At height 420 B_cancel lands at 348,
// B_choose at 308, B_delete at 268, B_Edit at 228 and B_new at 188. A hidden button takes no
// place: without B_delete, B_Edit moves down to 268.
void TF_Verbindungswahl::KnoepfeAnordnen() {
    int y = height() - 72;
    for (const char* name : {"B_Cancel", "B_Choose", "B_Delete", "B_Edit", "B_New"}) {
        for (QPushButton* b : findChildren<QPushButton*>()) {
            if (b->objectName().compare(QString(name), Qt::CaseInsensitive) != 0) continue;
            // isVisibleTo asks whether the button would show together with the dialog, so the
            // answer does not depend on the dialog already being on the screen.
            if (b->isVisibleTo(this)) {
                b->move(b->x(), y);
                y -= 40;
            }
            break;
        }
    }
}

void TF_Verbindungswahl::FormShow() {
    if (Ordner.empty()) Ordner = Programmordner;
    ListeLaden();
    L_Help->clear();
    KnoepfeAnordnen();
    // Called directly because setText raises no signal when the field already holds that text, as
    // on a second showing, or when the list is empty and no text is set. The buttons would then
    // not be brought up to date.
    E_VerbindungChange();
    if (Verbindungsname.empty()) return;
    for (int i = 0; i < LB_Verbindung->count(); ++i) {
        QListWidgetItem* e = LB_Verbindung->item(i);
        // Verbindungsname may carry the file ending, which the entries do not show. Case must
        // match here too.
        if (FromQString(e->text()) != NameOhneEndung(Verbindungsname)) continue;
        Auswaehlen(e);
        E_Verbindung->setText(e->text());
        HilfeZeigen(e);
        return;
    }
    // The connection in use lies in another folder: the field names it, so that it shows neither
    // nothing nor another connection as the chosen one.
    E_Verbindung->setText(ToQString(NameOhneEndung(Verbindungsname)));
}

// An empty or unknown name clears the selection and thereby disables edit, choose and delete. The
// description changes only for a known name.
void TF_Verbindungswahl::E_VerbindungChange() {
    const std::string text = FromQString(E_Verbindung->text());
    QListWidgetItem* bekannt = Trimmen(text).empty() ? nullptr : EintragSuchen(text);
    Auswaehlen(bekannt);
    KnoepfeSchalten();
    if (bekannt) HilfeZeigen(bekannt);
}

void TF_Verbindungswahl::KnoepfeSchalten() {
    // A known name selects its entry and an unknown one none, so the buttons follow the selection,
    // whichever way it came about.
    const bool gewaehlt = Ausgewaehlt() != nullptr;
    B_Edit->setEnabled(gewaehlt);
    B_choose->setEnabled(gewaehlt);
    B_delete->setEnabled(gewaehlt);
}

void TF_Verbindungswahl::E_VerbindungClick() { L_Help->clear(); }

void TF_Verbindungswahl::LB_VerbindungClick() {
    QListWidgetItem* e = Ausgewaehlt();
    if (!e) return;
    ++programmatisch_;
    E_Verbindung->setText(e->text());
    --programmatisch_;
    HilfeZeigen(e);
}

void TF_Verbindungswahl::LB_VerbindungDblClick() {
    B_chooseClick();
    accept();
}

// Without a selection Verbindungsname keeps its former value.
void TF_Verbindungswahl::B_chooseClick() {
    if (QListWidgetItem* e = Ausgewaehlt()) Verbindungsname = FromQString(e->text());
}

// An empty result stands for cancel, and the callers stop on it. An empty title leaves the dialog
// its own.
std::string TF_Verbindungswahl::NameErfragen(const std::string& titel, const std::string& vorschlag) {
    TForm_Verbindung dialog(this);
    if (!titel.empty()) dialog.setWindowTitle(ToQString(titel));
    dialog.NameSetzen(vorschlag);
    return dialog.exec() == QDialog::Accepted ? dialog.Name() : std::string();
}

// Both checks are needed: the list shows Ordner, while ziel lies in Programmordner, and a file
// there may be unlisted because it is unusable. Tells the user when the name is taken.
bool TF_Verbindungswahl::NameFrei(const std::string& name, const std::string& ziel, const QListWidgetItem* ausser) {
    if (!EintragSuchen(name, ausser) && !Existiert(ziel)) return true;
    MsgDlg.Zeigen(Format(KRKOM_tr("Eine Verbindung mit dem Namen \"%s\" ist bereits vorhanden!"), name), mtFehler, 0,
                  mbOK);
    return false;
}

void TF_Verbindungswahl::B_newClick() {
    L_Help->clear();
    const std::string text = FromQString(E_Verbindung->text());
    std::string vorschlag;
    // A listed "Test" leads to a suggestion such as "Test(1)", an unknown name is suggested as
    // typed, and an empty field gives the standard name.
    if (IstBekannt(text))
        vorschlag = FreierName(text);
    else if (!Trimmen(text).empty())
        vorschlag = text;
    else
        vorschlag = KRKOM_tr("Verbindung 1");
    // An ending the user typed is removed, so "Test.CON" does not become "Test.CON.CON".
    const std::string name = NameOhneEndung(Trimmen(NameErfragen("", vorschlag)));
    if (name.empty()) return;
    const std::string datei = Programmordner + name + kEndung;
    if (!NameFrei(name, datei, nullptr)) return;
    // The file is made here, so that a folder that takes no new file is reported and no other file
    // is used in its place.
    if (int err = DateiNeuAnlegen(datei, kNeueVerbindung)) {
        AnlegefehlerMelden(datei, err);
        return;
    }
    std::unique_ptr<DialogConnection> objekt = ObjektFuerDatei(datei);
    if (!objekt || !objekt->ParameterBearbeiten()) {
        // Cancelled: the file this action made goes again, so the name stays free.
        objekt.reset();
        // The object is released before its file is removed, so it can no longer work on that
        // file.
        platform::RemoveName(datei);
        return;
    }
    QListWidgetItem* e = EintragHinzufuegen(name, std::move(objekt));
    Auswaehlen(e);
    E_Verbindung->setText(e->text());
    HilfeZeigen(e);
}

void TF_Verbindungswahl::B_EditClick() {
    QListWidgetItem* e = Ausgewaehlt();
    if (!e) return;
    const std::string datei = objekte_[e]->Dateiname();
    // Checked before the parameter dialog opens, so the user does not make entries that could not
    // be written.
    if (Schreibgeschuetzt(datei)) {
        MsgDlg.Zeigen(Format(KRKOM_tr("Die Verbindungsdatei \"%s\" ist schreibgesch\xFC" "tzt und kann nicht ge\xE4" "ndert "
                                      "werden!"),
                             datei),
                      mtFehler, 0, mbOK);
        return;
    }
    objekte_[e]->ParameterBearbeiten();
    HilfeZeigen(e);
}

void TF_Verbindungswahl::B_deleteClick() {
    QListWidgetItem* e = Ausgewaehlt();
    if (!e) return;
    const std::string datei = objekte_[e]->Dateiname();
    // A write-protected file is not even tried and counts as EACCES, since removing a file on Unix
    // depends on the rights of its folder and could succeed. ENOENT is no error: the file is
    // already gone and only the entry remains to be removed.
    if (const int fehler = Schreibgeschuetzt(datei) ? EACCES : platform::RemoveName(datei); fehler != 0 && fehler != ENOENT) {
        MsgDlg.Zeigen(Format(KRKOM_tr("Die Verbindungsdatei \"%s\" konnte nicht gel\xF6" "scht werden!"), datei), mtFehler,
                      0, mbOK);
        return;
    }
    const int zeile = LB_Verbindung->row(e);
    EintragEntfernen(e);
    // Selects the entry that moved up into the row, or the new last one: of three entries,
    // deleting row 2 leaves two and gives min(2, 1) = 1. After the only entry the row is -1, item
    // returns null, and selection and description are cleared.
    QListWidgetItem* neu = LB_Verbindung->item(std::min(zeile, LB_Verbindung->count() - 1));
    Auswaehlen(neu);
    HilfeZeigen(neu);
}

void TF_Verbindungswahl::M_LoeschenClick() { B_deleteClick(); }

void TF_Verbindungswahl::AnlegefehlerMelden(const std::string& ziel, int fehler) {
    MsgDlg.Zeigen(Format(KRKOM_tr("Die Verbindungsdatei \"%s\" konnte nicht angelegt werden!"), ziel) + "\r" +
                      SystemfehlerText(fehler),
                  mtFehler, 0, mbOK);
}

// Takes the full path. When no usable object comes about, the file stays on disk but gets no
// entry.
void TF_Verbindungswahl::DateiAufnehmen(const std::string& datei) {
    std::unique_ptr<DialogConnection> objekt = ObjektFuerDatei(datei);
    if (!objekt) return;
    QListWidgetItem* neu = EintragHinzufuegen(NameOhneEndung(datei), std::move(objekt));
    Auswaehlen(neu);
    HilfeZeigen(neu);
}

void TF_Verbindungswahl::UmbenennenClick() {
    QListWidgetItem* e = Ausgewaehlt();
    if (!e) return;
    const std::string quelle = objekte_[e]->Dateiname();
    const std::string name = NameOhneEndung(Trimmen(NameErfragen(KRKOM_tr("Verbindung umbenennen"),
                                                                 NameOhneEndung(quelle))));
    if (name.empty()) return;
    const std::string ziel = Programmordner + name + kEndung;
    // An unchanged name ends quietly here; NameFrei would find the file itself and report the name
    // as taken.
    if (ziel == quelle) return;
    // The entry itself is left out of the search, otherwise a change from "test" to "TEST" would
    // collide with its own old name.
    if (!NameFrei(name, ziel, e)) return;
    if (int err = DateiVerschiebenOhneErsetzen(quelle, ziel)) {
        AnlegefehlerMelden(ziel, err);
        return;
    }
    // Done only after the move has succeeded, so a failure leaves the entry as it was. The old
    // object was made for the old path, so a new one is built from the new file.
    EintragEntfernen(e);
    DateiAufnehmen(ziel);
}

void TF_Verbindungswahl::KopierenClick() {
    QListWidgetItem* e = Ausgewaehlt();
    if (!e) return;
    const std::string quelle = objekte_[e]->Dateiname();
    const std::string name =
        NameOhneEndung(Trimmen(NameErfragen(KRKOM_tr("Verbindung kopieren"), FreierName(NameOhneEndung(quelle)))));
    if (name.empty()) return;
    const std::string ziel = Programmordner + name + kEndung;
    // Nothing is left out of the search here, because the original keeps its name.
    if (!NameFrei(name, ziel, nullptr)) return;
    // The copy is the user's new file: its content, not the write protection of the original.
    std::string inhalt;
    int err = platform::ReadFileBytes(quelle, inhalt);
    // Runs only after a complete read, so a failed read does not leave an empty copy behind.
    if (err == 0) err = DateiNeuAnlegen(ziel, inhalt);
    if (err != 0) {
        AnlegefehlerMelden(ziel, err);
        return;
    }
    DateiAufnehmen(ziel);
}

/*
 * Edits the parameters of one connection: device type, connection kind, the settings page of that
 * kind and, for a bus coupler, the route. Showing the window fills the device list, from it the
 * list of kinds, and from the chosen kind the page, whose values come from a read-only view of the
 * connection file. A change higher up this chain refills everything below it. The entries go into
 * a parameter object only in EingabenSpeichern, apart from the device type, which FormShow may
 * adjust and a cancel restores. Parameter, Ini, Verbindung and the two masks have to be set before
 * the window is shown.
 */
#include "form_Verbindungsparameter.h"

#include <QApplication>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>
#include <filesystem>

#include "file_names.h"
#include "IP_tools.h"
#include "KRKOM_var.h"
#include "Modems.h"
#include "SW_TAPI.h"
#include "dialog_connection.h"
#include "file_lookup.h"
#include "obj_Param_COMSERVER.h"
#include "obj_Param_ETHERNET.h"
#include "obj_Param_RAS.h"
#include "obj_Param_RS232.h"
#include "obj_Param_TAPI.h"
#include "obj_msgdlg.h"
#include "program_folder.h"
#include "qt_text.h"
#include "swtools10.h"

// Added to the connection's own open time-out when B_ReadBKlistClick waits, so that the wait
// outlasts that time-out.
std::chrono::milliseconds TF_Verbindungsparameter::AufbauZugabe{1000};

namespace {

// The device-type entries in the order of the list: caption and value (= bit of the mask).
struct Eintrag {
    const char* text;
    uint8_t wert;
};
// The captions are Windows-1252. The literals are split after a hex escape because the escape
// would otherwise swallow following hex digits, such as the "be" of "\xFC" "ber".
const Eintrag kGeraete[] = {
    {"KRN 7750-PN", gtKRNPN},
    {"KRUV 7750", gtKRUV},
    {"Buskoppler \xFC" "ber KRUV 7750", gtKRUVBK},
    {"KR-Ger\xE4" "t \xFC" "ber seriellen Adapter", gtKR232},
    {"KRH/KRB", gtKRH},
    {"KRJ", gtKRJ},
    {"KRP", gtKRP},
};

const char* const kUeberModem = "\xDC" "ber Modem (TAPI)";
const char* const kUeberRS232 = "\xDC" "ber serielle Schnittstelle (RS232)";
const char* const kUeberComServer = "\xDC" "ber W&T-COM-Server";
const char* const kUeberRAS = "\xDC" "ber DF\xDC" "-Netzwerk (RAS)";
const char* const kUeberEthernet = "\xDC" "ber Ethernet (TCP/IP)";

// The connection kinds offered for a device type, in the order of the list.
std::vector<Eintrag> ArtenFuer(uint8_t geraetetyp) {
    // The order matters, because FormShow and CB_GeraetChange fall back to the first entry left in
    // the list. An unknown device type gives an empty list, and GewaehlteVerbindungsart then
    // returns 5.
    switch (geraetetyp) {
        case gtKRJ:
        case gtKRH:
        case gtKRP:
        case gtKR232:
            return {{kUeberModem, vaTAPI}, {kUeberRS232, vaRS232}, {kUeberComServer, vaCOMSERVER}};
        case gtKRUV:
        case gtKRUVBK:
            return {{kUeberRAS, vaRAS}, {kUeberEthernet, vaETHERNET}};
        case gtKRNPN:
            return {{kUeberEthernet, vaETHERNET}};
        default:
            return {};
    }
}

QLabel* Beschriftung(const char* name, const char* text, QWidget* eltern) {
    auto* l = new QLabel(ToQString(text), eltern);
    l->setObjectName(name);
    return l;
}

template <class T>
T* Steuerelement(const char* name, QWidget* eltern) {
    // The Qt parent owns the control; the dialog's member pointers are plain references and are
    // not deleted by hand.
    auto* w = new T(eltern);
    w->setObjectName(name);
    return w;
}

// A page of the page control: its caption as a group box around the page's controls.
QGridLayout* SeiteAnlegen(QTabWidget* seiten, QWidget*& seite, const char* name, const char* titel) {
    seite = new QWidget(seiten);
    seite->setObjectName(name);
    auto* rahmen = new QGroupBox(ToQString(titel), seite);
    // Dropping the first three characters turns "TS_RAS" into "GB_RAS".
    rahmen->setObjectName(QString("GB_") + QString(name).mid(3));
    auto* aussen = new QVBoxLayout(seite);
    aussen->addWidget(rahmen);
    // The grid belongs to the group box, so addWidget moves controls that were created as children
    // of the page into the box.
    auto* gitter = new QGridLayout(rahmen);
    gitter->setColumnStretch(1, 1);
    seiten->addTab(seite, ToQString(titel));
    return gitter;
}

// Gives -1 when no entry carries the value, which setCurrentIndex takes as no selection.
int EintragMitWert(const QComboBox* box, int wert) { return box->findData(wert); }

void TextAuswaehlen(QComboBox* box, const std::string& text) {
    const int i = box->findText(ToQString(text), Qt::MatchExactly);
    // A stored name that is not in the list selects the first entry, and that entry is then what
    // EingabenSpeichern writes. With an empty list nothing is selected.
    box->setCurrentIndex(i >= 0 ? i : (box->count() > 0 ? 0 : -1));
}

}  // namespace

TF_Verbindungsparameter::TF_Verbindungsparameter(QWidget* parent) : KrkomFormBase(parent) {
    setObjectName("F_Verbindungsparameter");
    HelpContext = 201;
    setWindowTitle(ToQString("Verbindungsparameter \xE4" "ndern"));
    setModal(true);

    auto* haupt = new QVBoxLayout(this);

    auto* kopf = new QGridLayout;
    L_Geraet = Beschriftung("L_Geraet", "Ger\xE4" "tetyp zu dem die Verbindung aufgebaut werden soll", this);
    CB_Geraet = Steuerelement<QComboBox>("CB_Geraet", this);
    L_Verbindungsweg = Beschriftung("L_Verbindungsweg", "Art der Verbindung", this);
    CB_Verbindungsart = Steuerelement<QComboBox>("CB_Verbindungsart", this);
    L_Geraet->setBuddy(CB_Geraet);
    L_Verbindungsweg->setBuddy(CB_Verbindungsart);
    kopf->addWidget(L_Geraet, 0, 0);
    kopf->addWidget(CB_Geraet, 1, 0);
    kopf->addWidget(L_Verbindungsweg, 2, 0);
    kopf->addWidget(CB_Verbindungsart, 3, 0);
    haupt->addLayout(kopf);

    PC_VerbindungsConfig = Steuerelement<QTabWidget>("PC_VerbindungsConfig", this);
    // The page is chosen through the list of connection kinds, so the tabs must not offer a second
    // way that would bypass it.
    PC_VerbindungsConfig->tabBar()->hide();
    PC_VerbindungsConfig->setDocumentMode(true);
    PC_VerbindungsConfig->setFocusPolicy(Qt::NoFocus);  // its tabs are hidden
    haupt->addWidget(PC_VerbindungsConfig, 1);

    // Serial connection.
    QGridLayout* g = SeiteAnlegen(PC_VerbindungsConfig, TS_RS232, "TS_RS232", "Konfiguration der seriellen Verbindung");
    L_ComNr = Beschriftung("L_ComNr", "Verwendete Schnittstelle", TS_RS232);
    CB_ComNr = Steuerelement<QComboBox>("CB_ComNr", TS_RS232);
    L_ComNr->setBuddy(CB_ComNr);
    g->addWidget(L_ComNr, 0, 0);
    g->addWidget(CB_ComNr, 0, 1);
    g->setRowStretch(1, 1);

    // Dial-up connection.
    g = SeiteAnlegen(PC_VerbindungsConfig, TS_RAS, "TS_RAS", "Konfiguration der DF\xDC" "-Verbindung");
    C_DFUvonWindowsBenutzen = Steuerelement<QCheckBox>("C_DFUvonWindowsBenutzen", TS_RAS);
    C_DFUvonWindowsBenutzen->setText(ToQString("In Windows definierte DF\xDC" "-Verbindung verwenden"));
    // Although hidden, the box still counts: its state decides which fields DfueFelderSchalten
    // shows and whether EingabenSpeichern stores the entry's name.
    C_DFUvonWindowsBenutzen->setVisible(false);
    L_RAS_Verbindungsname = Beschriftung("L_RAS_Verbindungsname", "DF\xDC" "-Verbindung", TS_RAS);
    CB_RAS_Verbindungsname = Steuerelement<QComboBox>("CB_RAS_Verbindungsname", TS_RAS);
    L_RAS_TelefonNr = Beschriftung("L_RAS_TelefonNr", "Telefon-Nr.", TS_RAS);
    E_RAS_TelefonNr = Steuerelement<QLineEdit>("E_RAS_TelefonNr", TS_RAS);
    L_RAS_Benutzername = Beschriftung("L_RAS_Benutzername", "Benutzername", TS_RAS);
    E_RAS_Benutzername = Steuerelement<QLineEdit>("E_RAS_Benutzername", TS_RAS);
    L_RAS_Passwort = Beschriftung("L_RAS_Passwort", "Passwort", TS_RAS);
    E_RAS_Passwort = Steuerelement<QLineEdit>("E_RAS_Passwort", TS_RAS);
    E_RAS_Passwort->setEchoMode(QLineEdit::Password);
    L_RAS_IPAdresse = Beschriftung("L_RAS_IPAdresse", "IP-Adresse des KR-Ger\xE4" "tes", TS_RAS);
    E_RAS_IPAdresse = Steuerelement<QLineEdit>("E_RAS_IPAdresse", TS_RAS);
    L_RAS_MaxConnectTime = Beschriftung("L_RAS_MaxConnectTime", "Max. Zeit bis Abwahl", TS_RAS);
    SE_RAS_MaxConnectTime = Steuerelement<QSpinBox>("SE_RAS_MaxConnectTime", TS_RAS);
    // The upper limit also keeps the value within the uint16_t it is cast to on saving, whose
    // maximum is 65535.
    SE_RAS_MaxConnectTime->setRange(0, 60000);
    SE_RAS_MaxConnectTime->setToolTip(
        ToQString(KRKOM_tr("0=Keine automatische Abwahl\r\n1-60000=Zeit  in Minuten bis zur Abwahl.")));
    L_RAS_MaxConnectTimeEinheit = Beschriftung("L_RAS_MaxConnectTimeEinheit", "Min.", TS_RAS);
    L_RAS_Verbindungsname->setBuddy(CB_RAS_Verbindungsname);
    L_RAS_TelefonNr->setBuddy(E_RAS_TelefonNr);
    L_RAS_Benutzername->setBuddy(E_RAS_Benutzername);
    L_RAS_Passwort->setBuddy(E_RAS_Passwort);
    L_RAS_IPAdresse->setBuddy(E_RAS_IPAdresse);
    L_RAS_MaxConnectTime->setBuddy(SE_RAS_MaxConnectTime);
    g->addWidget(C_DFUvonWindowsBenutzen, 0, 0, 1, 3);
    g->addWidget(L_RAS_Verbindungsname, 1, 0);
    g->addWidget(CB_RAS_Verbindungsname, 1, 1, 1, 2);
    g->addWidget(L_RAS_TelefonNr, 2, 0);
    g->addWidget(E_RAS_TelefonNr, 2, 1, 1, 2);
    g->addWidget(L_RAS_Benutzername, 3, 0);
    g->addWidget(E_RAS_Benutzername, 3, 1, 1, 2);
    g->addWidget(L_RAS_Passwort, 4, 0);
    g->addWidget(E_RAS_Passwort, 4, 1, 1, 2);
    g->addWidget(L_RAS_IPAdresse, 5, 0);
    g->addWidget(E_RAS_IPAdresse, 5, 1, 1, 2);
    g->addWidget(L_RAS_MaxConnectTime, 6, 0);
    g->addWidget(SE_RAS_MaxConnectTime, 6, 1);
    g->addWidget(L_RAS_MaxConnectTimeEinheit, 6, 2);
    g->setRowStretch(7, 1);

    // Modem connection.
    g = SeiteAnlegen(PC_VerbindungsConfig, TS_TAPI, "TS_TAPI", "Konfiguration der Modemverbindung");
    L_Modem = Beschriftung("L_Modem", "Modemname", TS_TAPI);
    CB_Modem = Steuerelement<QComboBox>("CB_Modem", TS_TAPI);
    SB_ModemKonfig = Steuerelement<QToolButton>("SB_ModemKonfig", TS_TAPI);
    SB_ModemKonfig->setText(ToQString("Modem einrichten"));
    SB_ModemKonfig->setToolButtonStyle(Qt::ToolButtonTextOnly);
    L_TelefonNr = Beschriftung("L_TelefonNr", "Telefon-Nr. der Gegenstelle", TS_TAPI);
    E_TelefonNr = Steuerelement<QLineEdit>("E_TelefonNr", TS_TAPI);
    L_TAPIHilfe = Beschriftung("L_TAPIHilfe",
                               "Geben Sie immer die komplette Telefon-Nr. inkl. der Nummer f\xFC" "r die Amtsholung "
                               "an. Ist eine W\xE4" "hlpause zwischen Amtsholung und Telefon-Nr. notwendig kann ein "
                               "Komma eingef\xFC" "gt werden.",
                               TS_TAPI);
    L_TAPIHilfe->setWordWrap(true);
    L_Modem->setBuddy(CB_Modem);
    L_TelefonNr->setBuddy(E_TelefonNr);
    g->addWidget(L_Modem, 0, 0);
    g->addWidget(CB_Modem, 0, 1);
    g->addWidget(SB_ModemKonfig, 0, 2);
    g->addWidget(L_TelefonNr, 1, 0);
    g->addWidget(E_TelefonNr, 1, 1, 1, 2);
    g->addWidget(L_TAPIHilfe, 2, 0, 1, 3);
    g->setRowStretch(3, 1);

    // COM server.
    g = SeiteAnlegen(PC_VerbindungsConfig, TS_COMSERVER, "TS_COMSERVER",
                     "Konfiguration der Verbindung \xFC" "ber einen W&&T-COM-Server");
    L_ComserverPort = Beschriftung("L_ComserverPort", "Verwendeter Port am COM-Server", TS_COMSERVER);
    CB_ComserverPort = Steuerelement<QComboBox>("CB_ComserverPort", TS_COMSERVER);
    L_COMSRV_IPAdresse = Beschriftung("L_COMSRV_IPAdresse", "IP-Adresse des COM-Servers", TS_COMSERVER);
    E_COMSRV_IPAdresse = Steuerelement<QLineEdit>("E_COMSRV_IPAdresse", TS_COMSERVER);
    L_ComserverPort->setBuddy(CB_ComserverPort);
    L_COMSRV_IPAdresse->setBuddy(E_COMSRV_IPAdresse);
    g->addWidget(L_ComserverPort, 0, 0);
    g->addWidget(CB_ComserverPort, 0, 1);
    g->addWidget(L_COMSRV_IPAdresse, 1, 0);
    g->addWidget(E_COMSRV_IPAdresse, 1, 1);
    g->setRowStretch(2, 1);

    // Ethernet.
    g = SeiteAnlegen(PC_VerbindungsConfig, TS_ETHER, "TS_ETHER", "Konfiguration der Ethernet-Verbindung");
    L_Ethernet_IPAdresse = Beschriftung("L_Ethernet_IPAdresse", "IP-Adresse des KR-Ger\xE4" "tes", TS_ETHER);
    E_Ethernet_IPAdresse = Steuerelement<QLineEdit>("E_Ethernet_IPAdresse", TS_ETHER);
    L_Ethernet_IPAdresse->setBuddy(E_Ethernet_IPAdresse);
    g->addWidget(L_Ethernet_IPAdresse, 0, 0);
    g->addWidget(E_Ethernet_IPAdresse, 0, 1);
    g->setRowStretch(1, 1);

    // Bus coupler.
    P_Buskoppler = Steuerelement<QFrame>("P_Buskoppler", this);
    P_Buskoppler->setFrameShape(QFrame::StyledPanel);
    auto* koppler = new QGridLayout(P_Buskoppler);
    L_Buskoppler = Beschriftung("L_Buskoppler", "Buskoppler", P_Buskoppler);
    L_BuskopplerID = Beschriftung("L_BuskopplerID", "", P_Buskoppler);
    CB_KRUVIP_Koppler = Steuerelement<QComboBox>("CB_KRUVIP_Koppler", P_Buskoppler);
    // Reserves width for 24 characters, as the list is still empty when the window is laid out.
    CB_KRUVIP_Koppler->setMinimumContentsLength(24);
    B_ReadBKlist = Steuerelement<QPushButton>("B_ReadBKlist", P_Buskoppler);
    B_ReadBKlist->setText(ToQString("Buskopplerliste von KRUV 7750 lesen"));
    // Push buttons in a QDialog are auto-default, so with the focus this one would take the Return
    // key away from OK.
    B_ReadBKlist->setAutoDefault(false);
    L_Buskoppler->setBuddy(CB_KRUVIP_Koppler);
    koppler->addWidget(L_Buskoppler, 0, 0);
    koppler->addWidget(CB_KRUVIP_Koppler, 0, 1);
    koppler->addWidget(L_BuskopplerID, 1, 0, 1, 2);
    koppler->addWidget(B_ReadBKlist, 2, 0, 1, 2);
    koppler->setColumnStretch(1, 1);
    haupt->addWidget(P_Buskoppler);

    auto* knoepfe = new QHBoxLayout;
    knoepfe->addStretch(1);
    B_OK = Steuerelement<QPushButton>("B_OK", this);
    B_OK->setText("&OK");
    B_OK->setDefault(true);
    B_Abbruch = Steuerelement<QPushButton>("B_Abbruch", this);
    B_Abbruch->setText("&Abbrechen");
    B_Abbruch->setAutoDefault(false);
    knoepfe->addWidget(B_OK);
    knoepfe->addWidget(B_Abbruch);
    haupt->addLayout(knoepfe);

    // The position stands for the number: COM n sits at index n - 1. SeiteFuellen subtracts 1 and
    // EingabenSpeichern adds it back, so COM 3 is index 2, and the list must stay gapless and in
    // order.
    for (int i = 1; i <= 64; ++i) CB_ComNr->addItem(ToQString(Format("COM %d", i)));
    // The letters follow the same rule: PORT C is index 2 and is stored as ComNr 3.
    for (char c = 'A'; c <= 'D'; ++c) CB_ComserverPort->addItem(ToQString(Format("PORT %s", std::string(1, c))));

    for (QLineEdit* e : {E_RAS_IPAdresse, E_COMSRV_IPAdresse, E_Ethernet_IPAdresse})
        new TastenFilter(e, [](const std::string& text, char taste) { return IPAdresseTaste(text, taste); });

    // The signals activated and clicked are sent for user actions only. The setCurrentIndex and
    // setChecked calls in this class therefore do not trigger the handlers, and the code that
    // makes them updates the page itself.
    connect(CB_Geraet, &QComboBox::activated, this, [this] { CB_GeraetChange(); });
    connect(CB_Verbindungsart, &QComboBox::activated, this, [this] { CB_VerbindungsartChange(); });
    connect(C_DFUvonWindowsBenutzen, &QCheckBox::clicked, this, [this] { C_DFUvonWindowsBenutzenClick(); });
    // The dialog closes only when the entries of the chosen kind pass; otherwise it stays open
    // with the focus on the field to correct.
    connect(B_OK, &QPushButton::clicked, this, [this] {
        if (B_OKClick()) accept();
    });
    // Goes through the overridden reject, as Escape and closing the window do, so each of these
    // ways restores the device type.
    connect(B_Abbruch, &QPushButton::clicked, this, &TF_Verbindungsparameter::reject);
    connect(B_ReadBKlist, &QPushButton::clicked, this, [this] { B_ReadBKlistClick(); });
    connect(SB_ModemKonfig, &QToolButton::clicked, this, [this] { SB_ModemKonfigClick(); });

    FormCreate();
    // Both lists must be filled before the window is shown, because SeiteFuellen selects the
    // stored names among their entries.
    DfueListeLaden();
    ModemListeLaden();
}

void TF_Verbindungsparameter::DfueListeLaden() {
    std::vector<std::string> eintraege;
    if (!DfueEintraegeLesen(eintraege)) return;
    CB_RAS_Verbindungsname->clear();
    for (const std::string& e : eintraege) CB_RAS_Verbindungsname->addItem(ToQString(e));
}

void TF_Verbindungsparameter::ModemListeLaden() {
    std::vector<std::string> modems;
    ModemListeLesen(modems);
    CB_Modem->clear();
    for (const std::string& m : modems) CB_Modem->addItem(ToQString(m));
}

// The inner page of a kind, or nullptr for a value that has none, such as the 5 that stands for no
// kind; callers have to test for it.
QWidget* TF_Verbindungsparameter::Seite(TVerbindungsart art) const {
    switch (art) {
        case vaRAS: return TS_RAS;
        case vaTAPI: return TS_TAPI;
        case vaCOMSERVER: return TS_COMSERVER;
        case vaRS232: return TS_RS232;
        case vaETHERNET: return TS_ETHER;
        default: return nullptr;
    }
}

// The kind of the object in hand, which can differ from the kind chosen in the list until the
// entries are taken over.
TVerbindungsart TF_Verbindungsparameter::VerbindungsartDesParameters() const { return VerbindungsartVon(Parameter); }

uint8_t TF_Verbindungsparameter::GewaehlterGeraetetyp() const {
    const QVariant v = CB_Geraet->currentData();
    // Without a selection currentData is an invalid QVariant, which toInt would turn into 0; the
    // test keeps that apart from a real value.
    return v.isValid() ? static_cast<uint8_t>(v.toInt()) : gtUNDEFINED;
}

TVerbindungsart TF_Verbindungsparameter::GewaehlteVerbindungsart() const {
    const QVariant v = CB_Verbindungsart->currentData();
    return v.isValid() ? static_cast<TVerbindungsart>(v.toInt()) : 5;
}

uint8_t TF_Verbindungsparameter::GewaehlterKoppler() const {
    const QVariant v = CB_KRUVIP_Koppler->currentData();
    // 0 means that no route is selected, and EingabenSpeichern then keeps the stored coupler ID.
    return v.isValid() ? static_cast<uint8_t>(v.toInt()) : 0;
}

void TF_Verbindungsparameter::GeraeteFuellen() {
    CB_Geraet->clear();
    // Bit n of the mask admits the device type of value n: a mask of 5 (binary 101) admits the
    // values 0 and 2 and no others.
    for (const Eintrag& e : kGeraete)
        if (Geraetetypmaske & (1u << e.wert)) CB_Geraet->addItem(ToQString(KRKOM_tr(e.text)), e.wert);
}

// An entry has to pass both the mask and the dial-up rule below. For a KRUV 7750 whose parameter
// object is of the Ethernet kind, RAS is left out and Ethernet remains if its bit is set.
void TF_Verbindungsparameter::VerbindungsartenFuellen(uint8_t geraetetyp) {
    CB_Verbindungsart->clear();
    for (const Eintrag& e : ArtenFuer(geraetetyp)) {
        if (!(Verbindungsartmaske & (1u << e.wert))) continue;
        // Dial-up and modem connections cannot be made on Linux: they are offered only to a
        // connection that is of that kind already, so that it shows as what it is.
        if ((e.wert == vaRAS || e.wert == vaTAPI) && e.wert != VerbindungsartDesParameters()) continue;
        CB_Verbindungsart->addItem(ToQString(KRKOM_tr(e.text)), e.wert);
    }
}

// Shows the values of the parameter object itself, whereas SeiteZeigen reads them from the file.
// The hang-up time is left as it stands in the window.
void TF_Verbindungsparameter::ParameterAnzeigen() {
    if (!Parameter) return;
    const TVerbindungsart art = VerbindungsartDesParameters();
    if (QWidget* seite = Seite(art)) PC_VerbindungsConfig->setCurrentWidget(seite);
    SeiteFuellen(art, *Parameter, false);
}

void TF_Verbindungsparameter::showEvent(QShowEvent* event) {
    KrkomFormBase::showEvent(event);
    // Only a show requested by the program starts afresh; a restore by the window system would
    // otherwise overwrite what the user has entered.
    if (!event->spontaneous()) FormShow();
}

void TF_Verbindungsparameter::FormShow() {
    // Saved before the device type may be replaced a few lines below; B_AbbruchClick puts it back.
    GespeicherterGeraetetyp = Parameter ? Parameter->Geraetetyp : gtUNDEFINED;
    SB_ModemKonfig->setVisible(!ModemProgrammPfad().empty());

    GeraeteFuellen();
    int i = Parameter ? EintragMitWert(CB_Geraet, Parameter->Geraetetyp) : -1;
    // A stored device type that the mask does not admit is replaced by the first one on offer.
    if (i < 0 && CB_Geraet->count() > 0) i = 0;
    CB_Geraet->setCurrentIndex(i);
    // The object takes over the type shown, so that both agree. With nothing on offer it keeps its
    // own instead of becoming gtUNDEFINED.
    if (Parameter && i >= 0) Parameter->Geraetetyp = GewaehlterGeraetetyp();

    VerbindungsartenFuellen(GewaehlterGeraetetyp());
    int k = EintragMitWert(CB_Verbindungsart, VerbindungsartDesParameters());
    // The order of preference is the object's own kind, then Ethernet, then the first entry. A KRJ
    // whose object is of the Ethernet kind finds neither of the first two in its list, and so gets
    // the first kind that the filters leave.
    if (k < 0) k = EintragMitWert(CB_Verbindungsart, vaETHERNET);
    if (k < 0 && CB_Verbindungsart->count() > 0) k = 0;
    CB_Verbindungsart->setCurrentIndex(k);
    // Setting the index in code does not send activated, so the page has to be brought up
    // explicitly.
    SeiteZeigen(GewaehlteVerbindungsart());
}

void TF_Verbindungsparameter::SeiteZeigen(TVerbindungsart art) {
    P_Buskoppler->setVisible(GewaehlterGeraetetyp() == gtKRUVBK);
    // On an open connection this reads the route list from the device; otherwise only the stored
    // ID is shown.
    if (GewaehlterGeraetetyp() == gtKRUVBK) KopplerlisteAnzeigen();

    QWidget* seite = Seite(art);
    // Without a kind the page last shown stays in place and its fields are not refilled.
    if (!seite) return;
    PC_VerbindungsConfig->setCurrentWidget(seite);
    if (!Ini) return;
    // The page shows what the file holds for that kind, defaults included, without writing it.
    NurLesenIni ansicht(Ini->FileName());
    try {
        std::unique_ptr<TVerbindungsParam> p = ParameterObjektErzeugen(art, ansicht);
        // The pointer is not null here, because Seite and ParameterObjektErzeugen know the same
        // five kinds. A new kind has to be added to both.
        SeiteFuellen(art, *p, true);
    } catch (const EVerbindungsParamFehler& e) {
        // The page has already been switched at this point, but its fields keep their previous
        // contents.
        MsgDlg.Zeigen(e.what(), mtFehler, 0, mbOK);
    }
}

// The static casts rely on art matching the class of p. ParameterAnzeigen derives the kind from
// the object, and SeiteZeigen creates the object from the kind; any other caller must keep the
// same rule. mitSpinEdit decides whether the hang-up time is set too.
void TF_Verbindungsparameter::SeiteFuellen(TVerbindungsart art, TVerbindungsParam& p, bool mitSpinEdit) {
    switch (art) {
        case vaRAS: {
            auto& ras = static_cast<TParam_RAS&>(p);
            // Selects the Windows dial-up entry, so the telephone number, user name and password
            // below are filled in but hidden. They still have to be filled, because
            // EingabenSpeichern writes them back regardless.
            C_DFUvonWindowsBenutzen->setChecked(true);
            TextAuswaehlen(CB_RAS_Verbindungsname, ras.DfueName);
            E_RAS_TelefonNr->setText(ToQString(ras.TelefonNr));
            E_RAS_IPAdresse->setText(ToQString(ras.IPAdresse));
            E_RAS_Benutzername->setText(ToQString(ras.Benutzername));
            E_RAS_Passwort->setText(ToQString(ras.Passwort));
            if (mitSpinEdit) SE_RAS_MaxConnectTime->setValue(ras.MaxVerbindungszeit);
            // setChecked does not send clicked, so the fields are switched by hand.
            DfueFelderSchalten();
            break;
        }
        case vaTAPI: {
            auto& tapi = static_cast<TParam_TAPI&>(p);
            E_TelefonNr->setText(ToQString(tapi.TelefonNr));
            TextAuswaehlen(CB_Modem, tapi.Modem);
            break;
        }
        case vaCOMSERVER: {
            auto& srv = static_cast<TParam_COMSERVER&>(p);
            // ComNr counts from 1: 1 selects PORT A at index 0, while 0 gives -1 and leaves
            // nothing selected.
            CB_ComserverPort->setCurrentIndex(static_cast<int>(srv.ComNr) - 1);
            E_COMSRV_IPAdresse->setText(ToQString(srv.IPAdresse));
            break;
        }
        case vaRS232:
            CB_ComNr->setCurrentIndex(static_cast<int>(static_cast<TParam_RS232&>(p).ComNr) - 1);
            break;
        case vaETHERNET:
            E_Ethernet_IPAdresse->setText(ToQString(static_cast<TParam_ETHERNET&>(p).IPAdresse));
            break;
        default:
            break;
    }
}

// Either the list of dial-up entries or the fields for number, user name and password are visible.
// The IP address and the hang-up time apply to both and are not switched.
void TF_Verbindungsparameter::DfueFelderSchalten() {
    const bool windows = C_DFUvonWindowsBenutzen->isChecked();
    L_RAS_Verbindungsname->setVisible(windows);
    CB_RAS_Verbindungsname->setVisible(windows);
    for (QWidget* w : std::initializer_list<QWidget*>{L_RAS_TelefonNr, E_RAS_TelefonNr, L_RAS_Benutzername,
                                                      E_RAS_Benutzername, L_RAS_Passwort, E_RAS_Passwort})
        w->setVisible(!windows);
}

void TF_Verbindungsparameter::CB_GeraetChange() {
    // The current kind is noted before the list is rebuilt, since rebuilding clears the selection.
    // Changing from KRUV 7750 to KRN 7750-PN thus keeps Ethernet, while changing to KRJ, which
    // does not offer it, moves to the first entry left.
    TVerbindungsart art = 5;
    if (CB_Verbindungsart->currentIndex() >= 0)
        art = GewaehlteVerbindungsart();
    else if (CB_Verbindungsart->count() > 0)
        art = static_cast<TVerbindungsart>(CB_Verbindungsart->itemData(0).toInt());
    VerbindungsartenFuellen(GewaehlterGeraetetyp());
    int k = EintragMitWert(CB_Verbindungsart, art);
    if (k < 0 && CB_Verbindungsart->count() > 0) k = 0;
    CB_Verbindungsart->setCurrentIndex(k);
    SeiteZeigen(GewaehlteVerbindungsart());
}

void TF_Verbindungsparameter::CB_VerbindungsartChange() { SeiteZeigen(GewaehlteVerbindungsart()); }

void TF_Verbindungsparameter::C_DFUvonWindowsBenutzenClick() { DfueFelderSchalten(); }

// Tests one address field. On failure the field gets the focus and the caller keeps the dialog
// open; on success the text as the check leaves it goes back into the field, from which
// EingabenSpeichern later reads it.
bool TF_Verbindungsparameter::IPAdresseOK(QLineEdit* edit) {
    std::string text = FromQString(edit->text());
    if (!IPAdressePruefen(text, KRKOMSprache)) {
        edit->setFocus();
        return false;
    }
    edit->setText(ToQString(text));
    return true;
}

// Tests only the page of the chosen kind, so an invalid entry left on another page does not block
// OK. The serial page holds just a list and needs no test.
bool TF_Verbindungsparameter::B_OKClick() {
    switch (GewaehlteVerbindungsart()) {
        case vaRAS:
            // A longer password cannot be stored.
            if (FromQString(E_RAS_Passwort->text()).size() > kPasswortMaxLaenge) {
                MsgDlg.Zeigen(Format(KRKOM_tr("Das Passwort darf h\xF6" "chstens %d Zeichen lang sein!"),
                                     static_cast<int>(kPasswortMaxLaenge)),
                              mtFehler, 0, mbOK);
                E_RAS_Passwort->setFocus();
                return false;
            }
            return IPAdresseOK(E_RAS_IPAdresse);
        case vaCOMSERVER:
            return IPAdresseOK(E_COMSRV_IPAdresse);
        case vaETHERNET:
            return IPAdresseOK(E_Ethernet_IPAdresse);
        case vaTAPI:
            // A number made up of blanks counts as empty. No message appears; the focus alone
            // points to the field.
            if (Trimmen(FromQString(E_TelefonNr->text())).empty()) {
                E_TelefonNr->setFocus();
                return false;
            }
            return true;
        default:
            return true;
    }
}

void TF_Verbindungsparameter::B_AbbruchClick() {
    // After the coupler list has been read, Parameter points to the object that took over the
    // entries, so the old type is restored there.
    if (Parameter) Parameter->Geraetetyp = GespeicherterGeraetetyp;
}

void TF_Verbindungsparameter::reject() {
    // Restores the device type before the base class ends the dialog and control returns to
    // whoever opened it.
    B_AbbruchClick();
    KrkomFormBase::reject();
}

// Takes the entries over into p and writes them out. The result is that of Schreiben, so false
// means that p already holds the new values but writing them failed.
bool TF_Verbindungsparameter::EingabenSpeichern(TVerbindungsParam& p) {
    // p may be a new object made for the chosen kind. The dialog has to follow it, because a later
    // cancel or coupler list works on Parameter.
    Parameter = &p;
    p.Geraetetyp = GewaehlterGeraetetyp();
    // Without a selected route the stored coupler ID stays, which is the case as long as no list
    // has been read.
    if (p.Geraetetyp == gtKRUVBK && GewaehlterKoppler() != 0) p.KopplerId = GewaehlterKoppler();
    // From here the class of p decides which fields are read, not the list of kinds, so the object
    // has to be of the chosen kind beforehand.
    if (auto* ras = dynamic_cast<TParam_RAS*>(&p)) {
        ras->DfueName = C_DFUvonWindowsBenutzen->isChecked() ? FromQString(CB_RAS_Verbindungsname->currentText()) : "";
        ras->TelefonNr = FromQString(E_RAS_TelefonNr->text());
        ras->IPAdresse = FromQString(E_RAS_IPAdresse->text());
        ras->Benutzername = FromQString(E_RAS_Benutzername->text());
        ras->Passwort = FromQString(E_RAS_Passwort->text());
        ras->MaxVerbindungszeit = static_cast<uint16_t>(SE_RAS_MaxConnectTime->value());
    } else if (auto* tapi = dynamic_cast<TParam_TAPI*>(&p)) {
        tapi->Modem = FromQString(CB_Modem->currentText());
        tapi->TelefonNr = FromQString(E_TelefonNr->text());
    } else if (auto* srv = dynamic_cast<TParam_COMSERVER*>(&p)) {
        srv->ComNr = static_cast<uint8_t>(CB_ComserverPort->currentIndex() + 1);
        srv->IPAdresse = Trimmen(FromQString(E_COMSRV_IPAdresse->text()));
        // The page has no fields for the serial settings. The baud rate follows from the device
        // type and the other two are fixed, so each saving replaces whatever the object held
        // before.
        srv->Baudrate = StandardBaudrate(p.Geraetetyp);
        srv->Flusskontrolle = "RTSCTS";
        srv->Rahmen = "8N1";
    } else if (auto* rs = dynamic_cast<TParam_RS232*>(&p)) {
        // Index 0 is COM 1; with no selection, -1 + 1 stores 0.
        rs->ComNr = static_cast<uint8_t>(CB_ComNr->currentIndex() + 1);
        rs->Baudrate = StandardBaudrate(p.Geraetetyp);
        rs->Flusskontrolle = "RTSCTS";
        rs->Rahmen = "8N1";
    } else if (auto* eth = dynamic_cast<TParam_ETHERNET*>(&p)) {
        eth->IPAdresse = Trimmen(FromQString(E_Ethernet_IPAdresse->text()));
    }
    return p.Schreiben();
}

// Shows the route list if it can be read over a connection that is already open, and otherwise a
// label with the stored ID. It does not open a connection itself; B_ReadBKlistClick does that
// first.
void TF_Verbindungsparameter::KopplerlisteAnzeigen() {
    std::vector<DialogRoute> routen;
    const bool gelesen = Verbindung && Verbindung->IstVerbunden() && Verbindung->KopplerlisteLesen(routen);
    const uint8_t id = Parameter ? Parameter->KopplerId : 0;
    if (gelesen) {
        CB_KRUVIP_Koppler->clear();
        for (const DialogRoute& r : routen) {
            // Sorted by name.
            const QString name = ToQString(r.Name);
            int pos = 0;
            // The search passes entries that compare equal, so routes of the same name keep the
            // order in which they were read: Beta, alpha, beta ends up as alpha, Beta, beta.
            while (pos < CB_KRUVIP_Koppler->count() &&
                   QString::compare(CB_KRUVIP_Koppler->itemText(pos), name, Qt::CaseInsensitive) <= 0)
                ++pos;
            CB_KRUVIP_Koppler->insertItem(pos, name, r.Id);
        }
        int i = EintragMitWert(CB_KRUVIP_Koppler, id);
        // When the stored ID is not among the routes read, the first route is selected, and a
        // later saving stores its ID.
        if (i < 0 && CB_KRUVIP_Koppler->count() > 0) i = 0;
        CB_KRUVIP_Koppler->setCurrentIndex(i);
    }
    CB_KRUVIP_Koppler->setVisible(gelesen);
    L_Buskoppler->setVisible(gelesen);
    L_BuskopplerID->setVisible(!gelesen);
    L_BuskopplerID->setText(ToQString(Format(KRKOM_tr("Buskoppler-ID = %d"), id)));
}

// Takes the entries over, opens the connection unless it is up, waits for it, shows the routes and
// closes it again. The connection is closed after reading even if it was already open before the
// click.
void TF_Verbindungsparameter::B_ReadBKlistClick() {
    // The coupler answers over a connection made with the entries as they stand: they are taken over
    // for it. A cancel afterwards gives the connection its file as it was before the dialog
    // (TVerbindung::ParameterBearbeiten).
    if (!Verbindung || !Verbindung->ParameterUebernehmen(*this)) return;
    if (!Verbindung->IstVerbunden()) Verbindung->Oeffnen();

    // Wait for the connection to come up with a deadline of our own (the open time-out reports an
    // error but does not end the setting-up state), keeping the window painted.
    const auto frist = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(Parameter ? Parameter->OpenTimeout() : 0) + AufbauZugabe;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The loop below handles events, so without this the user could press OK, Cancel or this
    // button again in the middle of the wait.
    setEnabled(false);
    // Ends as soon as the connection is up or has failed, and at the latest at the deadline: with
    // an open time-out of 10000 ms and the 1000 ms extra, after about 11 seconds.
    while (Verbindung->IstImAufbau() && std::chrono::steady_clock::now() < frist) {
        // Each turn runs an event loop for about 5 ms. Events are handled meanwhile, and the state
        // is tested again soon without keeping the processor busy.
        QEventLoop schleife;
        QTimer::singleShot(5, &schleife, &QEventLoop::quit);
        schleife.exec();
    }
    // The window and the cursor are restored before the result is shown, so that the message box
    // below does not appear under a wait cursor.
    setEnabled(true);
    QApplication::restoreOverrideCursor();

    if (Verbindung->IstVerbunden()) {
        // Has to come before Schliessen, because the list can only be read while the connection is
        // up.
        KopplerlisteAnzeigen();
        Verbindung->Schliessen();
        return;
    }
    if (Verbindung->IstImAufbau()) Verbindung->Schliessen();  // give the attempt up
    std::string beschreibung;
    Verbindung->Beschreibung(beschreibung);
    MsgDlg.Zeigen(Format(KRKOM_tr("Die Verbindung\r\r%s\r\rkonnte nicht hergestellt werden!"), beschreibung), mtFehler,
                  0, mbOK);
}

// Finds the modem set-up program in the program's own folder, ignoring case because Linux file
// names are case-sensitive. An empty result means it is not there, and FormShow then hides the
// button.
std::string TF_Verbindungsparameter::ModemProgrammPfad() {
    const std::string ordner = platform::ProgramFolder();
    const std::optional<std::string> name = platform::FindEntryIgnoringCase(ordner, kModemProgramm);
    if (!name) return {};
    const std::string pfad = ordner + "/" + *name;
    // A folder of the same name does not count as the program.
    return platform::IsRegularFile(platform::NativeName(pfad)) ? pfad : std::string();
}

// Builds the arguments for the modem program. A KRJ with the German interface gives PORT:COM1,
// DEVICE:KRJ and LANGUAGE:GERMAN; every foreign language is passed as ENGLISH.
std::vector<std::string> TF_Verbindungsparameter::ModemProgrammParameter() const {
    // Stands for each device type that the switch does not name, including no selection.
    const char* geraet = "KR232";
    switch (GewaehlterGeraetetyp()) {
        case gtKRJ: geraet = "KRJ"; break;
        case gtKRH: geraet = "KRH"; break;
        case gtKRP: geraet = "KRP"; break;
        default: break;
    }
    const char* sprache = KRKOMSprache.IstFremdsprache() ? "ENGLISH" : "GERMAN";
    return {"PORT:COM1", std::string("DEVICE:") + geraet, std::string("LANGUAGE:") + sprache};
}

void TF_Verbindungsparameter::SB_ModemKonfigClick() {
    // Looked up again at the click, since the file may have gone since the window was shown. An
    // empty path skips the start and leads straight to the message.
    const std::string pfad = ModemProgrammPfad();
    if (pfad.empty() || ProgrammAusfuehren(pfad, ModemProgrammParameter(), KeinZeitlimit, nullptr) < 0)
        MsgDlg.Zeigen(KRKOM_tr("Das Modemkonfigurationsprogamm konnte nicht gestartet werden!"), mtFehler, 0, mbOK);
}

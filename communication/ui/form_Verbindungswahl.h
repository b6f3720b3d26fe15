#pragma once
// The connection choice: lists the connection files of a folder, lets the user create, edit,
// rename, copy and delete connections, and returns the chosen one in Verbindungsname. Each listed
// entry carries the connection object of its file, made by the installed DialogConnectionFactory
// (or the one set in VerbindungErzeugen); the dialog never opens those connections. Every action on
// an entry works on the file the entry shows; a write-protected file is neither edited nor deleted.

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <map>
#include <memory>
#include <string>

#include "dialog_connection.h"
#include "dialog_helpers.h"

class TF_Verbindungswahl : public KrkomFormBase {
    Q_OBJECT

public:
    explicit TF_Verbindungswahl(QWidget* parent = nullptr);
    ~TF_Verbindungswahl() override;

    // The program folder with a trailing separator.
    std::string Programmordner;
    // The folder searched; empty = Programmordner.
    std::string Ordner;
    // Given: the current connection file; returned: the chosen connection's name.
    std::string Verbindungsname;
    uint8_t Geraetetypmaske = 127;
    uint8_t Verbindungsartmaske = 31;
    // Makes the connection objects (taken from DialogConnectionFactoryLesen at creation).
    DialogConnectionFactory VerbindungErzeugen;

    void ListeLaden();
    bool IstBekannt(const std::string& name) const;
    static std::string NameOhneEndung(const std::string& dateiname);
    bool IstVerbindungsdatei(const std::string& dateiname) const;
    std::string FreierName(const std::string& name) const;
    void KnoepfeAnordnen();
    // Enables choose, edit and delete exactly while an entry is selected.
    void KnoepfeSchalten();

    // The connection object of a listed entry (nullptr when the name is not listed).
    DialogConnection* Objekt(const std::string& eintrag) const;

    // Event handlers.
    void FormShow();
    void E_VerbindungChange();
    void E_VerbindungClick();
    void LB_VerbindungClick();
    void LB_VerbindungDblClick();
    void B_newClick();
    void B_EditClick();
    void B_deleteClick();
    void B_chooseClick();
    void M_LoeschenClick();
    void UmbenennenClick();
    void KopierenClick();

    QLabel* L_Verbindung;
    QLineEdit* E_Verbindung;
    QLabel* L_Verbindnung2;
    QListWidget* LB_Verbindung;
    QMenu* PM_Verbindung;
    QAction* M_Umbenennen;
    QAction* M_Kopieren;
    QAction* M_Loeschen;
    QPushButton* B_new;
    QPushButton* B_Edit;
    QPushButton* B_delete;
    QPushButton* B_choose;
    QPushButton* B_cancel;
    QGroupBox* GB_Info;
    QLabel* L_Help;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QListWidgetItem* Ausgewaehlt() const;
    QListWidgetItem* EintragSuchen(const std::string& name, const QListWidgetItem* ausser = nullptr) const;
    void Auswaehlen(QListWidgetItem* eintrag);
    void HilfeZeigen(QListWidgetItem* eintrag);
    QListWidgetItem* EintragHinzufuegen(const std::string& name, std::unique_ptr<DialogConnection> objekt);
    void EintragEntfernen(QListWidgetItem* eintrag);
    std::unique_ptr<DialogConnection> ObjektErzeugen(const std::string& dateiname);
    // The connection object of a file to be listed: nullptr when it has no parameters or works on
    // another file than this one.
    std::unique_ptr<DialogConnection> ObjektFuerDatei(const std::string& datei);
    // Refuses (with a message) a name that is listed (other than ausser) or whose file exists.
    bool NameFrei(const std::string& name, const std::string& ziel, const QListWidgetItem* ausser);
    // Lists the connection of a new file and selects it.
    void DateiAufnehmen(const std::string& datei);
    void AnlegefehlerMelden(const std::string& ziel, int fehler);
    // Asks for a name with the given caption (empty: the dialog's own); empty when cancelled.
    std::string NameErfragen(const std::string& titel, const std::string& vorschlag);

    std::map<QListWidgetItem*, std::unique_ptr<DialogConnection>> objekte_;
    int programmatisch_ = 0;
};

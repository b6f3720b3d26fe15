#include "Zeitfeld.h"

#include <QAction>
#include <QClipboard>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QStyleHints>
#include <QSignalBlocker>
#include <QTimer>
#include <QValidator>
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "obj_msgdlg.h"
#include "qt_text.h"
#include "swtools10.h"

namespace {

// The kinds of sections a display format has; only the numeric ones take digits.
enum class Art { Text, Wochentag, Tag, Monat, Jahr, Stunde, Minute, Sekunde, Andere };
constexpr std::size_t kArten = 9;

struct TAbschnitt {
    Art art = Art::Text;
    QString muster;     // the format's letters, or the literal text
    int qtIndex = -1;   // the field's own section index (literals have none)
    QString text;       // what the field shows of it now
    int anfang = 0, laenge = 0;  // where that text stands in the field
};

bool Tippbar(Art a) { return a == Art::Tag || a == Art::Monat || a == Art::Jahr || a == Art::Stunde || a == Art::Minute ||
                             a == Art::Sekunde; }

Art ArtDesMusters(const QString& muster) {
    switch (muster.front().toLatin1()) {
        case 'd': return muster.size() <= 2 ? Art::Tag : Art::Wochentag;
        case 'M': return Art::Monat;
        case 'y': return Art::Jahr;
        case 'H':
        case 'h': return Art::Stunde;
        case 'm': return Art::Minute;
        case 's': return Art::Sekunde;
        default: return Art::Andere;
    }
}

// The sections of a display format, without their texts.
std::vector<TAbschnitt> Formatabschnitte(const QString& format) {
    static const QString kBuchstaben = QStringLiteral("dMyHhmszaApPt");
    std::vector<TAbschnitt> liste;
    int qtIndex = 0;
    for (int i = 0; i < format.size();) {
        TAbschnitt a;
        if (format[i] == QLatin1Char('\'')) {
            const int ende = format.indexOf(QLatin1Char('\''), i + 1);
            a.muster = format.mid(i + 1, (ende < 0 ? format.size() : ende) - i - 1);
            i = ende < 0 ? format.size() : ende + 1;
        } else if (kBuchstaben.contains(format[i])) {
            int j = i;
            while (j < format.size() && format[j] == format[i]) ++j;
            a.muster = format.mid(i, j - i);
            a.art = ArtDesMusters(a.muster);
            a.qtIndex = qtIndex++;
            i = j;
        } else {
            int j = i;
            while (j < format.size() && !kBuchstaben.contains(format[j]) && format[j] != QLatin1Char('\'')) ++j;
            a.muster = format.mid(i, j - i);
            i = j;
        }
        liste.push_back(a);
    }
    return liste;
}

// How many digits a section takes: a year of four its four, every other section two.
int Stellen(const TAbschnitt& a) { return a.art == Art::Jahr && a.muster.size() != 2 ? 4 : 2; }

// The digits typed into a section can begin one of its values (or, a single digit, be one followed
// by a separator), whatever the other sections hold.
bool KannBeginnen(const TAbschnitt& a, const QString& ziffern, int von, int bis) {
    const int stellen = Stellen(a);
    const int n = static_cast<int>(ziffern.size());
    if (n > stellen) return false;
    const int wert = ziffern.toInt();
    int faktor = 1;
    for (int i = n; i < stellen; ++i) faktor *= 10;
    int unten = wert * faktor, oben = unten + faktor - 1;
    if (a.art == Art::Jahr && stellen == 2) unten += 2000, oben += 2000;
    if (oben >= von && unten <= bis) return true;
    return n == 1 && a.art != Art::Jahr && wert >= von && wert <= bis;
}

// The message for digits that begin no value of their section.
std::string ZiffernText(Art art, const QString& ziffern, int von, int bis) {
    const std::string z = FromQString(ziffern);
    switch (art) {
        case Art::Tag: return Format(Tx("\"%s\" ist kein g\xFCltiger Tag (01 bis 31)!"), z);
        case Art::Monat: return Format(Tx("\"%s\" ist kein g\xFCltiger Monat (01 bis 12)!"), z);
        case Art::Jahr: return Format(Tx("Kein Jahr von %d bis %d beginnt mit \"%s\"!"), von, bis, z);
        case Art::Stunde: return Format(Tx("\"%s\" ist keine g\xFCltige Stunde (00 bis 23)!"), z);
        case Art::Minute: return Format(Tx("\"%s\" ist keine g\xFCltige Minute (00 bis 59)!"), z);
        default: return Format(Tx("\"%s\" ist keine g\xFCltige Sekunde (00 bis 59)!"), z);
    }
}

class TZeitfeldHelfer : public QObject {
public:
    static constexpr const char* Name = "Zeitfeldhelfer";

    explicit TZeitfeldHelfer(QDateTimeEdit* feld) : QObject(feld), feld_(feld) {
        setObjectName(Name);
        feld_->installEventFilter(this);
        if (QLineEdit* zeile = Zeile()) zeile->installEventFilter(this);
        connect(feld_, &QDateTimeEdit::dateTimeChanged, this, [this] {
            if (tippt_) return;
            // A value the program sets ends what was being typed; one the program shows is its own,
            // any other change is the user's (a step, the calendar, a value set from outside).
            if (offen_) Verwerfen();
            eingabe_ = !zeigt_;
        });
    }

    // True while a typed digit (or a refusal) changes the field's value.
    bool Tippt() const { return tippt_; }

    bool Abschliessen() { return Beenden(false); }

    // The field holds a value the user gave (typed, pasted, picked or stepped) that no command has
    // taken yet, or a value is being typed.
    bool EingabeOffen() const { return offen_ || eingabe_; }

    // A command took the value (or the program gives it up): it is the program's again.
    void EingabeErledigt() { eingabe_ = false; }

    // The program shows a value of its own: what was typed and not taken gives way to it.
    void ProgrammwertZeigen(const QDateTime& wert) {
        Verwerfen();
        zeigt_ = true;
        feld_->setDateTime(wert);
        zeigt_ = false;
        eingabe_ = false;
    }

protected:
    bool eventFilter(QObject* objekt, QEvent* ereignis) override {
        switch (ereignis->type()) {
            case QEvent::FocusIn:
                if (objekt != feld_) break;
                klickfolge_.reset();
                // A click gave the field the focus: its press follows, after the program has done
                // what the focus change asks for, which may show another value (a "bis" date that
                // follows the "von" date just finished). The click goes to what the field showed.
                if (static_cast<QFocusEvent*>(ereignis)->reason() == Qt::MouseFocusReason) {
                    textBeimKlick_ = Zeile()->text();
                    wertBeimKlick_ = feld_->dateTime();
                    QTimer::singleShot(0, this, [this] { textBeimKlick_.reset(); });
                }
                FremdPruefen();
                gesperrt_ = false;
                if (!offen_) puffer_.clear();
                // Back from another window: the field showed its value meanwhile.
                else if (neuZeigen_)
                    QTimer::singleShot(0, this, [this] {
                        neuZeigen_ = false;
                        if (offen_) Zeigen();
                    });
                break;
            case QEvent::FocusOut: {
                if (objekt == feld_) klickfolge_.reset();
                if (objekt != feld_ || !offen_) break;
                const Qt::FocusReason grund = static_cast<QFocusEvent*>(ereignis)->reason();
                if (grund == Qt::ActiveWindowFocusReason || grund == Qt::PopupFocusReason) {
                    neuZeigen_ = true;
                    break;
                }
                if (grund == Qt::OtherFocusReason) {
                    // The program took the focus (a page hidden, a control of its choice): the value
                    // is finished once the program is done, not inside what it is doing.
                    QTimer::singleShot(0, this, [this] {
                        if (offen_ && !feld_->hasFocus()) Beenden(false);
                    });
                    break;
                }
                // Left: the typed value is finished; a refusal is told once the click or key that
                // left the field has done its part.
                Beenden(true);
                break;
            }
            case QEvent::KeyPress:
                if (objekt != feld_) break;
                // A key ends a click sequence.
                klickfolge_.reset();
                return Taste(*static_cast<QKeyEvent*>(ereignis));
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
                if (objekt == Zeile()) return ZeileMaus(static_cast<QMouseEvent*>(ereignis));
                // The calendar button: a finished value first.
                if (ereignis->type() == QEvent::MouseButtonPress && offen_) return !Beenden(false);
                break;
            case QEvent::Wheel:
                if (offen_) return !Beenden(false);
                break;
            case QEvent::ContextMenu:
                return offen_;
            case QEvent::ChildPolished:
                // The line's context menu, about to be shown: its paste goes through the field.
                if (objekt == Zeile())
                    if (auto* menue = qobject_cast<QMenu*>(static_cast<QChildEvent*>(ereignis)->child()))
                        EinfuegenUmleiten(*menue);
                break;
            default: break;
        }
        return false;
    }

private:
    QLineEdit* Zeile() const { return feld_->findChild<QLineEdit*>(); }

    // ---------------------------------------------------------------------------------------------
    // Sections

    // The value of a section: as typed, else the field's value before the typing began.
    int Wert(Art art) const {
        if (const auto& w = werte_[static_cast<std::size_t>(art)]) return *w;
        const QDate d = alt_.date();
        const QTime t = alt_.time();
        switch (art) {
            case Art::Tag: return d.day();
            case Art::Monat: return d.month();
            case Art::Jahr: return d.year();
            case Art::Stunde: return t.hour();
            case Art::Minute: return t.minute();
            case Art::Sekunde: return t.second();
            default: return 0;
        }
    }

    // The value the typed sections make; none when it is no value of the field.
    std::optional<QDateTime> Zusammengesetzt() const {
        const QDate d(Wert(Art::Jahr), Wert(Art::Monat), Wert(Art::Tag));
        const QTime t(Wert(Art::Stunde), Wert(Art::Minute), Wert(Art::Sekunde));
        if (!d.isValid() || !t.isValid()) return std::nullopt;
        const QDateTime neu(d, t, alt_.timeSpec());
        if (!neu.isValid() || neu < feld_->minimumDateTime() || neu > feld_->maximumDateTime()) return std::nullopt;
        return neu;
    }

    // The range of a numeric section.
    void Bereich(Art art, int& von, int& bis) const {
        switch (art) {
            case Art::Tag: von = 1, bis = 31; return;
            case Art::Monat: von = 1, bis = 12; return;
            case Art::Jahr: von = feld_->minimumDate().year(), bis = feld_->maximumDate().year(); return;
            case Art::Stunde: von = 0, bis = 23; return;
            default: von = 0, bis = 59; return;
        }
    }

    // What a section shows: the field's own text, or while a value is typed the digits as typed.
    QString AbschnittText(const TAbschnitt& a, int index, const std::optional<QDateTime>& wert) const {
        if (a.art == Art::Text) return a.muster;
        const QLocale sprache = feld_->locale();
        if (!offen_) return sprache.toString(feld_->dateTime(), a.muster);
        if (index == index_ && !puffer_.isEmpty()) return puffer_;
        const int v = Wert(a.art);
        switch (a.art) {
            case Art::Wochentag: return wert ? sprache.toString(*wert, a.muster) : QStringLiteral("?");
            case Art::Monat:
                if (a.muster.size() >= 3)
                    return v >= 1 && v <= 12 ? sprache.toString(QDate(2000, v, 1), a.muster) : QString::number(v);
                break;
            case Art::Jahr:
                if (a.muster.size() == 2) return QStringLiteral("%1").arg(v % 100, 2, 10, QLatin1Char('0'));
                return QStringLiteral("%1").arg(v, 4, 10, QLatin1Char('0'));
            case Art::Tag:
            case Art::Stunde:
            case Art::Minute:
            case Art::Sekunde: break;
            default: return sprache.toString(alt_, a.muster);
        }
        return QStringLiteral("%1").arg(v, a.muster.size() == 1 ? 1 : 2, 10, QLatin1Char('0'));
    }

    // The sections of the display format, each with the text that text(section, index) gives it and
    // its place.
    template <typename Text>
    std::vector<TAbschnitt> Ausgelegt(Text text) const {
        std::vector<TAbschnitt> liste = Formatabschnitte(feld_->displayFormat());
        int stelle = 0;
        for (int i = 0; i < static_cast<int>(liste.size()); ++i) {
            TAbschnitt& a = liste[static_cast<std::size_t>(i)];
            a.text = text(a, i);
            a.anfang = stelle;
            a.laenge = static_cast<int>(a.text.size());
            stelle += a.laenge;
        }
        return liste;
    }

    // The sections with their texts and places when the field showed wert (nothing being typed).
    std::vector<TAbschnitt> AbschnitteVon(const QDateTime& wert) const {
        return Ausgelegt([&](const TAbschnitt& a, int) {
            return a.art == Art::Text ? a.muster : feld_->locale().toString(wert, a.muster);
        });
    }

    // The sections with their texts and places as the field shows them.
    std::vector<TAbschnitt> Abschnitte() const {
        const std::optional<QDateTime> wert = offen_ ? Zusammengesetzt() : std::optional<QDateTime>();
        return Ausgelegt([&](const TAbschnitt& a, int i) { return AbschnittText(a, i, wert); });
    }

    // The section a place of the text belongs to; a weekday leads to the day beside it.
    static int AbschnittBei(const std::vector<TAbschnitt>& liste, int stelle) {
        int gefunden = -1;
        for (int i = 0; i < static_cast<int>(liste.size()); ++i) {
            const TAbschnitt& a = liste[static_cast<std::size_t>(i)];
            if (a.art == Art::Text) continue;
            if (stelle >= a.anfang && stelle <= a.anfang + a.laenge) {
                gefunden = i;
                break;
            }
        }
        if (gefunden >= 0 && !Tippbar(liste[static_cast<std::size_t>(gefunden)].art))
            gefunden = NaechsterTippbarer(liste, gefunden, 1);
        return gefunden;
    }

    static int NaechsterTippbarer(const std::vector<TAbschnitt>& liste, int von, int richtung) {
        for (int i = von + richtung; i >= 0 && i < static_cast<int>(liste.size()); i += richtung)
            if (Tippbar(liste[static_cast<std::size_t>(i)].art)) return i;
        return -1;
    }

    // ---------------------------------------------------------------------------------------------
    // Showing

    // Selects a section of the field's own text.
    void Markieren(int index) {
        const std::vector<TAbschnitt> liste = Abschnitte();
        if (index < 0 || index >= static_cast<int>(liste.size())) return;
        const TAbschnitt& a = liste[static_cast<std::size_t>(index)];
        feld_->setCurrentSectionIndex(a.qtIndex);
        Zeile()->setSelection(a.anfang, a.laenge);
        index_ = index;
    }

    void AbschnittAmCursorWaehlen() {
        const int index = AbschnittBei(Abschnitte(), Zeile()->cursorPosition());
        puffer_.clear();
        if (index >= 0) Markieren(index);
    }

    // The typed value as typed, its section selected. The field itself does not see this text: it
    // would read it as a value of its own (or correct it).
    void Zeigen() {
        const std::vector<TAbschnitt> liste = Abschnitte();
        QString text;
        for (const TAbschnitt& a : liste) text += a.text;
        QLineEdit* zeile = Zeile();
        const QSignalBlocker sperre(zeile);
        const QValidator* pruefer = zeile->validator();
        zeile->setValidator(nullptr);
        zeile->setText(text);
        zeile->setValidator(const_cast<QValidator*>(pruefer));
        if (index_ >= 0 && index_ < static_cast<int>(liste.size())) {
            const TAbschnitt& a = liste[static_cast<std::size_t>(index_)];
            zeile->setSelection(a.anfang, a.laenge);
        }
        gezeigt_ = text;
    }

    // The field shows another text than the typed one: the program set a value meanwhile.
    void FremdPruefen() {
        if (offen_ && !neuZeigen_ && Zeile()->text() != gezeigt_) Verwerfen();
    }

    // The place in text at the point of the line, as the line lays that text out.
    int StelleIm(const QString& text, const QPoint& ort) {
        QLineEdit* zeile = Zeile();
        const QString jetzt = zeile->text();
        if (text == jetzt) return zeile->cursorPositionAt(ort);
        const QSignalBlocker sperre(zeile);
        const QValidator* pruefer = zeile->validator();
        zeile->setValidator(nullptr);
        zeile->setText(text);
        const int stelle = zeile->cursorPositionAt(ort);
        zeile->setText(jetzt);
        zeile->setValidator(const_cast<QValidator*>(pruefer));
        return stelle;
    }

    // ---------------------------------------------------------------------------------------------
    // Pasting

    // The context menu's paste (the line's own entry, known by its text) pastes through the field too.
    void EinfuegenUmleiten(QMenu& menue) {
        // (Qt's own text, in Qt's translation.)
        const QString einfuegen = QCoreApplication::translate("QLineEdit", "&Paste");
        for (QAction* a : menue.actions()) {
            if (a->text().section(QLatin1Char('\t'), 0, 0) != einfuegen || a->property("Zeitfeld").toBool()) continue;
            a->setProperty("Zeitfeld", true);
            QObject::disconnect(a, &QAction::triggered, nullptr, nullptr);
            connect(a, &QAction::triggered, this, [this] { Einfuegen(QGuiApplication::clipboard()->text()); });
        }
    }

    // The value of a text as the field shows values, or in the program's short forms ("dd.mm.yyyy",
    // "yyyy-mm-dd", "hh:nn:ss", "hh:nn"); grund says why there is none.
    std::optional<QDateTime> AlsWert(const QString& text, std::string& grund) const {
        const QDateTime alt = feld_->dateTime();
        bool datum = false, zeit = false;
        for (const TAbschnitt& a : Formatabschnitte(feld_->displayFormat())) {
            datum = datum || a.art == Art::Tag || a.art == Art::Monat || a.art == Art::Jahr;
            zeit = zeit || a.art == Art::Stunde || a.art == Art::Minute || a.art == Art::Sekunde;
        }
        QDateTime wert = feld_->locale().toDateTime(text, feld_->displayFormat());
        if (wert.isValid()) {
            // What the format does not show stays as the field has it.
            wert = QDateTime(datum ? wert.date() : alt.date(), zeit ? wert.time() : alt.time(), alt.timeSpec());
        } else {
            static const QRegularExpression kDatum(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})$")),
                kIso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$")),
                kZeit(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2}))?$"));
            QDate d = alt.date();
            QTime t = alt.time();
            bool passt = false;
            if (datum && !zeit) {
                int tag = 0, monat = 0, jahr = 0;
                if (const auto m = kDatum.match(text); m.hasMatch()) {
                    tag = m.captured(1).toInt(), monat = m.captured(2).toInt(), jahr = m.captured(3).toInt();
                    passt = true;
                } else if (const auto i = kIso.match(text); i.hasMatch()) {
                    jahr = i.captured(1).toInt(), monat = i.captured(2).toInt(), tag = i.captured(3).toInt();
                    passt = true;
                }
                if (passt) {
                    d = QDate(jahr, monat, tag);
                    if (!d.isValid()) {
                        grund = Format(Tx("Den %s gibt es nicht!"), Format("%.2d.%.2d.%.4d", tag, monat, jahr));
                        return std::nullopt;
                    }
                }
            } else if (zeit && !datum) {
                if (const auto m = kZeit.match(text); m.hasMatch()) {
                    t = QTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
                    passt = t.isValid();
                }
            }
            if (!passt) {
                grund = Format(datum ? Tx("\"%s\" ist kein Datum, das dieses Feld \xFC" "bernehmen kann (TT.MM.JJJJ)!")
                                     : Tx("\"%s\" ist keine Uhrzeit, die dieses Feld \xFC" "bernehmen kann (hh:mm:ss)!"),
                               FromQString(text));
                return std::nullopt;
            }
            wert = QDateTime(d, t, alt.timeSpec());
        }
        if (wert < feld_->minimumDateTime() || wert > feld_->maximumDateTime()) {
            grund = Format(Tx("%s liegt nicht zwischen %s und %s!"), FromQString(WertText(wert)),
                           FromQString(WertText(feld_->minimumDateTime())),
                           FromQString(WertText(feld_->maximumDateTime())));
            return std::nullopt;
        }
        return wert;
    }

    // A paste: digits alone are typed one by one; a whole value is taken as picked; anything else is
    // refused with the reason, as a digit that cannot be typed is, and the field keeps its value.
    void Einfuegen(const QString& eingefuegt) {
        FremdPruefen();
        const QString text = eingefuegt.trimmed();
        if (text.isEmpty()) return;
        bool ziffern = true;
        for (const QChar c : text) ziffern = ziffern && c.isDigit() && c.digitValue() >= 0;
        if (ziffern) {
            gesperrt_ = false;
            for (const QChar c : text) {
                Ziffer(c.digitValue());
                if (gesperrt_) break;
            }
            return;
        }
        std::string grund;
        const std::optional<QDateTime> wert = AlsWert(text, grund);
        if (!wert) {
            if (offen_) {
                Ablehnen(grund, false, false);
            } else {
                MsgDlg.Zeigen(grund + "\n" + Format(Tx("Es bleibt bei %s."), FromQString(WertText(feld_->dateTime()))),
                              mtWarnung, 0, mbOK);
            }
            return;
        }
        const int index = offen_ ? index_ : AbschnittBei(Abschnitte(), Zeile()->cursorPosition());
        Verwerfen();
        Setzen(*wert);
        eingabe_ = true;
        if (feld_->hasFocus() && index >= 0) Markieren(index);
    }

    // ---------------------------------------------------------------------------------------------
    // Typing

    void Eroeffnen(int index) {
        offen_ = true;
        eingabeVorher_ = eingabe_;
        alt_ = feld_->dateTime();
        werte_ = {};
        puffer_.clear();
        index_ = index;
    }

    void Verwerfen() {
        offen_ = false;
        neuZeigen_ = false;
        werte_ = {};
        puffer_.clear();
    }

    // The typed value becomes the field's value as far as it is one.
    void Uebernehmen() {
        if (const std::optional<QDateTime> neu = Zusammengesetzt(); neu && *neu != feld_->dateTime()) Setzen(*neu);
        Zeigen();
    }

    // The typing is dropped: the field shows the value it had before the typing began, and holds a
    // value of the user's only when it held one then.
    void Zuruecknehmen(bool markieren) {
        const QDateTime alt = alt_;
        const int index = index_;
        const bool vorher = eingabeVorher_;
        Verwerfen();
        Setzen(alt);  // also when unchanged: the field shows its own text again
        eingabe_ = vorher;
        if (markieren) Markieren(index);
    }

    void Setzen(const QDateTime& wert) {
        tippt_ = true;
        feld_->setDateTime(wert);
        tippt_ = false;
    }

    // The value of a field as the messages name it.
    QString WertText(const QDateTime& wert) const {
        bool datum = false, zeit = false;
        for (const TAbschnitt& a : Formatabschnitte(feld_->displayFormat())) {
            datum = datum || a.art == Art::Tag || a.art == Art::Monat || a.art == Art::Jahr || a.art == Art::Wochentag;
            zeit = zeit || a.art == Art::Stunde || a.art == Art::Minute || a.art == Art::Sekunde;
        }
        if (datum && zeit) return wert.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        return wert.toString(datum ? QStringLiteral("dd.MM.yyyy") : QStringLiteral("HH:mm:ss"));
    }

    // A refusal: the field goes back to the value it had before the typing began and says why.
    // later: told once the event being handled is done (the field was left by it).
    void Ablehnen(const std::string& grund, bool spaeter, bool sperren) {
        const QDateTime alt = alt_;
        Zuruecknehmen(feld_->hasFocus());
        gesperrt_ = sperren;
        const std::string text = grund + "\n" + Format(Tx("Es bleibt bei %s."), FromQString(WertText(alt)));
        if (!spaeter) {
            MsgDlg.Zeigen(text, mtWarnung, 0, mbOK);
            return;
        }
        meldungAussteht_ = true;
        QTimer::singleShot(0, this, [this, text] {
            meldungAussteht_ = false;
            MsgDlg.Zeigen(text, mtWarnung, 0, mbOK);
        });
    }

    // Finishes the typed value; false when it is refused (or a refusal waits to be told).
    bool Beenden(bool spaeter) {
        FremdPruefen();
        if (meldungAussteht_) return false;
        if (!offen_) return true;
        const std::optional<QDateTime> neu = Zusammengesetzt();
        if (!neu) {
            const QDate datum(Wert(Art::Jahr), Wert(Art::Monat), Wert(Art::Tag));
            const std::string grund =
                !datum.isValid()
                    ? Format(Tx("Den %s gibt es nicht!"),
                             Format("%.2d.%.2d.%.4d", Wert(Art::Tag), Wert(Art::Monat), Wert(Art::Jahr)))
                    : Format(Tx("%s liegt nicht zwischen %s und %s!"),
                             FromQString(WertText(QDateTime(datum, QTime(Wert(Art::Stunde), Wert(Art::Minute),
                                                                          Wert(Art::Sekunde))))),
                             FromQString(WertText(feld_->minimumDateTime())),
                             FromQString(WertText(feld_->maximumDateTime())));
            Ablehnen(grund, spaeter, false);
            return false;
        }
        const int index = index_;
        Verwerfen();
        Setzen(*neu);  // also when unchanged: the field shows its own text again
        eingabe_ = true;
        if (feld_->hasFocus()) Markieren(index);
        return true;
    }

    // Moves to the typable section before or after the current one; the digits typed stay.
    void Wechseln(int richtung) {
        const std::vector<TAbschnitt> liste = Abschnitte();
        puffer_.clear();
        if (const int neu = NaechsterTippbarer(liste, index_, richtung); neu >= 0) index_ = neu;
        Zeigen();
    }

    bool Ziffer(int ziffer) {
        if (gesperrt_) return true;
        if (!offen_) {
            const std::vector<TAbschnitt> liste = Abschnitte();
            const int stelle = Zeile()->hasSelectedText() ? Zeile()->selectionStart() : Zeile()->cursorPosition();
            const int index = AbschnittBei(liste, stelle);
            if (index < 0) return false;
            Eroeffnen(index);
        }
        const std::vector<TAbschnitt> liste = Abschnitte();
        const TAbschnitt a = liste[static_cast<std::size_t>(index_)];
        const QString ziffern = puffer_ + QString::number(ziffer);
        int von = 0, bis = 0;
        Bereich(a.art, von, bis);
        if (!KannBeginnen(a, ziffern, von, bis)) {
            Ablehnen(ZiffernText(a.art, ziffern, von, bis), false, true);
            return true;
        }
        puffer_ = ziffern;
        werte_[static_cast<std::size_t>(a.art)] =
            ziffern.toInt() + (a.art == Art::Jahr && a.muster.size() == 2 ? 2000 : 0);
        if (ziffern.size() >= Stellen(a)) {
            puffer_.clear();
            if (const int weiter = NaechsterTippbarer(liste, index_, 1); weiter >= 0) index_ = weiter;
        }
        Uebernehmen();
        return true;
    }

    bool Taste(const QKeyEvent& taste) {
        FremdPruefen();
        const int key = taste.key();
        if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
            key == Qt::Key_AltGr)
            return false;
        if (taste.matches(QKeySequence::Paste)) {
            Einfuegen(QGuiApplication::clipboard()->text());
            return true;
        }
        const QString text = taste.text();
        const Qt::KeyboardModifiers mod = taste.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
        if (text.size() == 1 && text[0].isDigit() && mod == Qt::NoModifier) return Ziffer(text[0].digitValue());
        gesperrt_ = false;
        if (!offen_) {
            puffer_.clear();
            // Escape gives a value given and not taken up: the field shows the program's values again.
            if (key == Qt::Key_Escape && mod == Qt::NoModifier) eingabe_ = false;
            return false;
        }
        if (mod == Qt::NoModifier) {
            switch (key) {
                case Qt::Key_Left: Wechseln(-1); return true;
                case Qt::Key_Right: Wechseln(1); return true;
                case Qt::Key_Escape:
                    // The typed value is dropped: the field shows its value before again.
                    Zuruecknehmen(true);
                    return true;
                case Qt::Key_Backspace: {
                    if (!puffer_.isEmpty()) {
                        puffer_.chop(1);
                        const Art art = Abschnitte()[static_cast<std::size_t>(index_)].art;
                        if (puffer_.isEmpty()) werte_[static_cast<std::size_t>(art)].reset();
                        else werte_[static_cast<std::size_t>(art)] = puffer_.toInt();
                        // Back to no digit at all: as if nothing had been typed.
                        if (std::none_of(werte_.begin(), werte_.end(), [](const auto& w) { return w.has_value(); })) {
                            Zuruecknehmen(true);
                            return true;
                        }
                        Uebernehmen();
                    }
                    return true;
                }
                case Qt::Key_Delete: return true;
                default: break;
            }
            if (text.size() == 1 && text[0].isPrint()) {
                // A separator ends the section early; letters take no part in a typed value.
                if (!text[0].isLetterOrNumber() && !puffer_.isEmpty()) Wechseln(1);
                return true;
            }
        }
        // Any other key (Enter, Tab, a step, a shortcut) works on the finished value.
        return !Beenden(false);
    }

    bool ZeileMaus(QMouseEvent* ereignis) {
        const QMouseEvent& maus = *ereignis;
        FremdPruefen();
        if (offen_) {
            // A click moves to another section of the value being typed; the field sees none of it.
            if (maus.type() == QEvent::MouseButtonPress && maus.button() == Qt::LeftButton) {
                gesperrt_ = false;
                const int index = AbschnittBei(Abschnitte(), Zeile()->cursorPositionAt(maus.position().toPoint()));
                if (index >= 0) {
                    puffer_.clear();
                    index_ = index;
                }
                Zeigen();
            }
            return true;
        }
        if (maus.type() == QEvent::MouseButtonPress) gesperrt_ = false;
        const bool linksGedrueckt = (maus.type() == QEvent::MouseButtonPress || maus.type() == QEvent::MouseButtonDblClick) &&
                                    maus.button() == Qt::LeftButton;
        // A further press of a click sequence (a double or triple click) whose first press went to
        // the text the field showed before: it goes to that text too, so that each press selects the
        // section the user pressed on.
        if (linksGedrueckt && klickfolge_) {
            const QStyleHints* hinweise = QGuiApplication::styleHints();
            const bool folgt = klickfolge_->seit.elapsed() <= hinweise->mouseDoubleClickInterval() &&
                               (maus.position().toPoint() - klickfolge_->ort).manhattanLength() <= hinweise->startDragDistance();
            if (folgt) {
                const int index = AbschnittBei(AbschnitteVon(klickfolge_->wert), StelleIm(klickfolge_->text, maus.position().toPoint()));
                if (index >= 0) {
                    klickfolge_->seit.restart();
                    puffer_.clear();
                    Markieren(index);
                    mausGesehen_ = true;
                    return true;
                }
            }
            klickfolge_.reset();
        }
        if (maus.type() == QEvent::MouseButtonPress && maus.button() == Qt::LeftButton && textBeimKlick_) {
            const QString vorher = *std::exchange(textBeimKlick_, std::nullopt);
            // The field shows another value than when the user pressed: the section that stood under
            // the pointer then is selected in the value shown now.
            if (vorher != Zeile()->text()) {
                const int index = AbschnittBei(AbschnitteVon(wertBeimKlick_), StelleIm(vorher, maus.position().toPoint()));
                if (index >= 0) {
                    klickfolge_.emplace();
                    klickfolge_->text = vorher;
                    klickfolge_->wert = wertBeimKlick_;
                    klickfolge_->ort = maus.position().toPoint();
                    klickfolge_->seit.start();
                    puffer_.clear();
                    Markieren(index);
                    mausGesehen_ = true;
                    return true;
                }
            }
        }
        // The release of a press taken above: the selection stays.
        if (mausGesehen_ && maus.type() != QEvent::MouseButtonPress) {
            if (maus.type() == QEvent::MouseButtonRelease) mausGesehen_ = false;
            return true;
        }
        // A click that quickly follows another one arrives as a double click: it is a click into a
        // section too, not the line's selection of a word (and, next, of the whole text), which
        // would leave the field its own section beside it.
        if (maus.type() == QEvent::MouseButtonDblClick && maus.button() == Qt::LeftButton) {
            const int index = AbschnittBei(Abschnitte(), Zeile()->cursorPositionAt(maus.position().toPoint()));
            puffer_.clear();
            if (index >= 0) Markieren(index);
            return true;
        }
        if (maus.type() == QEvent::MouseButtonRelease && maus.button() == Qt::MiddleButton &&
            QGuiApplication::clipboard()->supportsSelection()) {
            Einfuegen(QGuiApplication::clipboard()->text(QClipboard::Selection));
            return true;
        }
        if (maus.type() == QEvent::MouseButtonRelease && maus.button() == Qt::LeftButton) {
            // The field places the cursor first; then its whole section is selected.
            static_cast<QObject*>(Zeile())->event(ereignis);
            if (!Zeile()->hasSelectedText()) AbschnittAmCursorWaehlen();
            return true;
        }
        return false;
    }

    QDateTimeEdit* feld_;
    // A value being typed: the field's value before (what a refusal goes back to), the sections
    // typed, the digits of the current section, the current section.
    bool offen_ = false;
    QDateTime alt_;
    std::array<std::optional<int>, kArten> werte_{};
    QString puffer_;
    int index_ = -1;
    QString gezeigt_;
    // The field lost the focus to another window and showed its own text meanwhile.
    bool neuZeigen_ = false;
    // A digit was refused: the ones typed after it are dropped too.
    bool gesperrt_ = false;
    // A click gave the field the focus: the text and value it showed then (until its press came).
    std::optional<QString> textBeimKlick_;
    QDateTime wertBeimKlick_;
    // The click sequence begun by a press that went to the text shown before (textBeimKlick_): that
    // text and value, where the press came and how long ago the last press of the sequence came.
    struct TKlickfolge {
        QString text;
        QDateTime wert;
        QPoint ort;
        QElapsedTimer seit;
    };
    std::optional<TKlickfolge> klickfolge_;
    // A press was taken whole by the field: its moves and release too.
    bool mausGesehen_ = false;
    // The refusal of a field just left waits to be told.
    bool meldungAussteht_ = false;
    bool tippt_ = false;
    // The field holds a value the user gave and no command took (eingabe_), and did so when the
    // typing now under way began (eingabeVorher_); the program is showing a value of its own (zeigt_).
    bool eingabe_ = false, eingabeVorher_ = false, zeigt_ = false;
};

TZeitfeldHelfer* Helfer(const QDateTimeEdit* feld) {
    if (feld == nullptr) return nullptr;
    return dynamic_cast<TZeitfeldHelfer*>(feld->findChild<QObject*>(TZeitfeldHelfer::Name, Qt::FindDirectChildrenOnly));
}

}  // namespace

bool ZeitfeldTippt(const QDateTimeEdit* feld) {
    const TZeitfeldHelfer* helfer = Helfer(feld);
    return helfer != nullptr && helfer->Tippt();
}

bool ZeitfeldAbschliessen(QDateTimeEdit* feld) {
    TZeitfeldHelfer* helfer = Helfer(feld);
    return helfer == nullptr || helfer->Abschliessen();
}

bool ZeitfeldEingabeOffen(const QDateTimeEdit* feld) {
    const TZeitfeldHelfer* helfer = Helfer(feld);
    return helfer != nullptr && helfer->EingabeOffen();
}

void ZeitfeldEingabeErledigt(QDateTimeEdit* feld) {
    if (TZeitfeldHelfer* helfer = Helfer(feld)) helfer->EingabeErledigt();
}

void ZeitfeldWertZeigen(QDateTimeEdit* feld, const QDateTime& wert) {
    if (TZeitfeldHelfer* helfer = Helfer(feld)) helfer->ProgrammwertZeigen(wert);
    else if (feld) feld->setDateTime(wert);
}

void ZeitfeldEinrichten(QDateTimeEdit* feld) {
    if (feld == nullptr || Helfer(feld) != nullptr) return;
    new TZeitfeldHelfer(feld);
}

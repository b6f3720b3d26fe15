#include "Zeitfeld.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <utility>
#include <vector>

namespace {

std::function<void()>& Ablehnungssignal() {
    static std::function<void()> signal;
    return signal;
}

void AblehnungSignalisieren() {
    if (Ablehnungssignal()) Ablehnungssignal()();
    else QApplication::beep();
}

// The kinds of sections a display format has; only the numeric ones take digits.
enum class Art { Text, Wochentag, Tag, Monat, Jahr, Stunde, Minute, Sekunde, Andere };

struct TAbschnitt {
    Art art = Art::Text;
    QString muster;     // the format's letters, or the literal text
    int qtIndex = -1;   // the field's own section index (literals have none)
    int anfang = 0, laenge = 0;  // where its text stands in the field now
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

// The sections of the display format with the places of their texts in the shown value.
std::vector<TAbschnitt> Abschnitte(const QDateTimeEdit& feld) {
    static const QString kBuchstaben = QStringLiteral("dMyHhmszaApPt");
    const QString format = feld.displayFormat();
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
    const QDateTime wert = feld.dateTime();
    int stelle = 0;
    for (TAbschnitt& a : liste) {
        const QString text = a.art == Art::Text ? a.muster : feld.locale().toString(wert, a.muster);
        a.anfang = stelle;
        a.laenge = static_cast<int>(text.size());
        stelle += a.laenge;
    }
    return liste;
}

// The range of a numeric section for the field's date.
void Bereich(Art art, const QDate& datum, int& von, int& bis) {
    switch (art) {
        case Art::Tag: von = 1, bis = datum.daysInMonth(); return;
        case Art::Monat: von = 1, bis = 12; return;
        case Art::Stunde: von = 0, bis = 23; return;
        case Art::Minute:
        case Art::Sekunde: von = 0, bis = 59; return;
        default: von = 0, bis = 9999; return;
    }
}

class TZeitfeldHelfer : public QObject {
public:
    static constexpr const char* Name = "Zeitfeldhelfer";

    explicit TZeitfeldHelfer(QDateTimeEdit* feld) : QObject(feld), feld_(feld) {
        setObjectName(Name);
        feld_->installEventFilter(this);
        if (QLineEdit* zeile = Zeile()) zeile->installEventFilter(this);
    }

    // True while a typed digit changes the field's value.
    bool Tippt() const { return tippt_; }

protected:
    bool eventFilter(QObject* objekt, QEvent* ereignis) override {
        switch (ereignis->type()) {
            case QEvent::FocusIn: puffer_.clear(); break;
            case QEvent::KeyPress: {
                const auto* taste = static_cast<QKeyEvent*>(ereignis);
                const QString text = taste->text();
                if (objekt == feld_ && text.size() == 1 && text[0].isDigit() &&
                    (taste->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) == 0)
                    return Ziffer(text[0].digitValue());
                if (taste->key() != Qt::Key_Shift) puffer_.clear();
                break;
            }
            case QEvent::MouseButtonRelease:
                if (objekt == Zeile() && static_cast<QMouseEvent*>(ereignis)->button() == Qt::LeftButton) {
                    // The field places the cursor first; then its whole section is selected.
                    static_cast<QObject*>(Zeile())->event(ereignis);
                    if (!Zeile()->hasSelectedText()) AbschnittAmCursorWaehlen();
                    return true;
                }
                break;
            default: break;
        }
        return false;
    }

private:
    QLineEdit* Zeile() const { return feld_->findChild<QLineEdit*>(); }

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
        if (gefunden >= 0 && !Tippbar(liste[static_cast<std::size_t>(gefunden)].art)) gefunden = NaechsterTippbarer(liste, gefunden);
        return gefunden;
    }

    static int NaechsterTippbarer(const std::vector<TAbschnitt>& liste, int nach) {
        for (int i = nach + 1; i < static_cast<int>(liste.size()); ++i)
            if (Tippbar(liste[static_cast<std::size_t>(i)].art)) return i;
        return -1;
    }

    void Markieren(int index) {
        const std::vector<TAbschnitt> liste = Abschnitte(*feld_);
        if (index < 0 || index >= static_cast<int>(liste.size())) return;
        const TAbschnitt& a = liste[static_cast<std::size_t>(index)];
        feld_->setCurrentSectionIndex(a.qtIndex);
        Zeile()->setSelection(a.anfang, a.laenge);
        index_ = index;
    }

    void AbschnittAmCursorWaehlen() {
        const int index = AbschnittBei(Abschnitte(*feld_), Zeile()->cursorPosition());
        puffer_.clear();
        if (index >= 0) Markieren(index);
    }

    // The field with the section set to wert; false when that gives no valid value of the field (a
    // day that the month lacks is no reason to change the day).
    bool Setzen(Art art, int wert) {
        const QDateTime alt = feld_->dateTime();
        QDate d = alt.date();
        QTime t = alt.time();
        switch (art) {
            case Art::Tag: d = QDate(d.year(), d.month(), wert); break;
            case Art::Monat: d = QDate(d.year(), wert, d.day()); break;
            case Art::Jahr: d = QDate(wert, d.month(), d.day()); break;
            case Art::Stunde: t = QTime(wert, t.minute(), t.second()); break;
            case Art::Minute: t = QTime(t.hour(), wert, t.second()); break;
            case Art::Sekunde: t = QTime(t.hour(), t.minute(), wert); break;
            default: return false;
        }
        const QDateTime neu(d, t);
        if (!d.isValid() || !t.isValid() || neu < feld_->minimumDateTime() || neu > feld_->maximumDateTime()) return false;
        if (neu != alt) {
            tippt_ = true;
            feld_->setDateTime(neu);
            tippt_ = false;
        }
        return true;
    }

    enum class Stand { Gueltig, Anfang, Ungueltig };

    // What the typed digits make of the section; fertig: the section has all its digits.
    Stand Pruefen(const TAbschnitt& a, const QString& ziffern, bool& fertig) {
        const int wert = ziffern.toInt();
        if (a.art == Art::Jahr) {
            fertig = ziffern.size() >= a.muster.size();
            if (!fertig) return Stand::Anfang;
            const int jahr = a.muster.size() == 2 ? 2000 + wert : wert;
            return Setzen(Art::Jahr, jahr) ? Stand::Gueltig : Stand::Ungueltig;
        }
        int von = 0, bis = 0;
        Bereich(a.art, feld_->date(), von, bis);
        fertig = ziffern.size() >= 2;
        if (wert >= von && wert <= bis && Setzen(a.art, wert)) return Stand::Gueltig;
        return !fertig && wert * 10 <= bis ? Stand::Anfang : Stand::Ungueltig;
    }

    bool Ziffer(int ziffer) {
        std::vector<TAbschnitt> liste = Abschnitte(*feld_);
        const int stelle = Zeile()->hasSelectedText() ? Zeile()->selectionStart() : Zeile()->cursorPosition();
        const int index = AbschnittBei(liste, stelle);
        if (index < 0) return false;
        if (index != index_) puffer_.clear();
        index_ = index;
        const TAbschnitt a = liste[static_cast<std::size_t>(index)];
        const QString neu = QString::number(ziffer);
        bool fertig = false;
        if (Pruefen(a, puffer_ + neu, fertig) == Stand::Ungueltig) {
            // The digit is dropped: the field keeps its value and the digits typed before it.
            AblehnungSignalisieren();
            Markieren(index);
            return true;
        }
        puffer_ += neu;
        if (fertig) {
            puffer_.clear();
            const int weiter = NaechsterTippbarer(liste, index);
            Markieren(weiter >= 0 ? weiter : index);
        } else {
            Markieren(index);
        }
        return true;
    }

    QDateTimeEdit* feld_;
    QString puffer_;
    int index_ = -1;
    bool tippt_ = false;
};

}  // namespace

bool ZeitfeldTippt(const QDateTimeEdit* feld) {
    if (feld == nullptr) return false;
    const auto* helfer =
        dynamic_cast<const TZeitfeldHelfer*>(feld->findChild<QObject*>(TZeitfeldHelfer::Name, Qt::FindDirectChildrenOnly));
    return helfer != nullptr && helfer->Tippt();
}

void ZeitfeldAblehnungSetzen(std::function<void()> signal) { Ablehnungssignal() = std::move(signal); }

void ZeitfeldEinrichten(QDateTimeEdit* feld) {
    if (feld == nullptr || feld->findChild<QObject*>(TZeitfeldHelfer::Name, Qt::FindDirectChildrenOnly) != nullptr)
        return;
    new TZeitfeldHelfer(feld);
}

/*
 * Shows the program's log lines in a window and passes them to the log file. LogfensterAnmelden
 * installs LogzeileAnFenster as the hook, which hands each line to ZeileHinzufuegen in the
 * window's own thread.
 */
#include "Form_Logfile.h"

#include <QApplication>
#include <QPointer>
#include <QThread>
#include <QVBoxLayout>

#include "log_hook.h"
#include "qt_text.h"

TF_LogFile* F_LogFile = nullptr;

TF_LogFile::TF_LogFile(QWidget* parent) : TfrmBasis(parent) {
    setObjectName("F_LogFile");
    setWindowTitle("Logfile KRB-SW");
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    M_Logfile = new QPlainTextEdit(this);
    M_Logfile->setObjectName("M_Logfile");
    M_Logfile->setReadOnly(true);
    M_Logfile->setLineWrapMode(QPlainTextEdit::NoWrap);
    M_Logfile->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    B_Schliessen = new QPushButton(ToQString("Schlie\xDF" "en"), this);
    B_Schliessen->setObjectName("B_Schliessen");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(M_Logfile);
    layout->addWidget(B_Schliessen, 0, Qt::AlignRight);
    resize(560, 380);
    connect(B_Schliessen, &QPushButton::clicked, this, &QWidget::close);
    // Must follow the creation of M_Logfile, which FormCreate clears.
    FormCreate();
}

void TF_LogFile::FormCreate() {
    TfrmBasis::FormCreate();
    ZeilenLeeren();
    BeiEintragZeigen = false;
    Leerzeilen = true;
}

void TF_LogFile::ZeilenLeeren() {
    M_Logfile->clear();
    logdatei_.Leeren();
}

void TF_LogFile::ZeileHinzufuegen(const std::string& text) {
    if (BeiEintragZeigen && !isVisible()) show();
    // Copied for each line, so a change of the public field applies from the next line on. The
    // window then appends just what logdatei_ returns.
    logdatei_.Leerzeilen = Leerzeilen;
    for (const std::string& zeile : logdatei_.ZeileHinzufuegen(text)) M_Logfile->appendPlainText(ToQString(zeile));
}

namespace {

void LogzeileAnFenster(const std::string& zeile) {
    QPointer<TF_LogFile> fenster = F_LogFile;
    if (!fenster) return;
    if (QThread::currentThread() == fenster->thread()) {
        fenster->ZeileHinzufuegen(zeile);
        return;
    }
    // Widgets may be touched only in their own thread, so the line is queued there. The lambda
    // holds a copy of the text, as the caller's string may be gone by then, and checks again
    // whether the window still exists.
    QMetaObject::invokeMethod(
        fenster.data(),
        [fenster, zeile] {
            if (fenster) fenster->ZeileHinzufuegen(zeile);
        },
        Qt::QueuedConnection);
}

}  // namespace

void LogfensterAnmelden(TF_LogFile* fenster) {
    F_LogFile = fenster;
    SetLogLineHook(fenster != nullptr ? &LogzeileAnFenster : nullptr);
}

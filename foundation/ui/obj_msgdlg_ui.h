#pragma once
// The window of the program's message box: a modal QMessageBox owned by the application.

#include "obj_msgdlg.h"

// Shows the box for a request and returns the pressed button; a box closed with its close button
// or Escape gives its escape button.
MsgDlgKnopf MsgDlgFensterZeigen(const MsgDlgAnfrage& anfrage);

// Installs MsgDlgFensterZeigen as the message box's window (at the start of the windowed program).
void MsgDlgFensterInstallieren();

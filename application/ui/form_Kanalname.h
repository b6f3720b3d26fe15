#pragma once
// The window that asks for the new name of a channel found on the bus, before it is written into
// its device: the connection-name dialog with the channel's length limit.

#include <QLabel>
#include <string>

#include "form_Verbindungsname.h"

class TF_Kanalname : public TForm_Verbindung {
    Q_OBJECT

public:
    // caption: the window's caption; name: the current name.
    TF_Kanalname(const std::string& caption, const std::string& name, QWidget* parent = nullptr);
    // The room a title bar takes beside its caption (icon and buttons).
    static constexpr int TitelleistenRand = 96;

    QLabel* L_Name;
};

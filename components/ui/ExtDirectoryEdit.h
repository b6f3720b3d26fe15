#pragma once
// TExtDirectoryEdit: an edit with a button for a folder path. The button opens a folder browser
// placed under the edit and preset to the text; the text is valid only when it names an existing
// folder.

#include <optional>

#include "ExtEdBtn.h"

namespace components {

class TExtDirectoryEdit;

using TDirectoryShowEvent = std::function<void(TExtDirectoryEdit* sender, std::string& path)>;

// What the folder browser is asked for.
struct FolderBrowseRequest {
    std::string startFolder;
    std::string title;
    bool allowNewFolder = true;
};

class TExtDirectoryEdit : public TExtEditBtn {
    Q_OBJECT
public:
    explicit TExtDirectoryEdit(QWidget* parent = nullptr);

    bool isKind(Kind kind) const override {
        return kind == Kind::ExtEdit || kind == Kind::ExtEditBtn || kind == Kind::ExtDirectoryEdit;
    }

    std::string BrowseDialogText = "Select Directory";
    bool AllowNewFolder = true;
    TDirectoryShowEvent OnShowDirectoryDialog;

    void ButtonClicked() override { BrowseForFolder(); }
    void BrowseForFolder();
    void IsExistingDirectory(QObject* sender, const std::string& text, bool& valid);
    void FireValueValidate(const std::string& text, bool& valid) override;

    // The folder browser; the default opens a folder dialog under the edit. Tests replace it.
    using FolderBrowser = std::function<std::optional<std::string>(TExtDirectoryEdit* edit,
                                                                   const FolderBrowseRequest& request)>;
    static void setFolderBrowser(FolderBrowser browser);
};

}  // namespace components

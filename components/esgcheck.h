#pragma once
// The base of the grid's cell checker: its checks leave every text as it is; checkers derived
// from it mark errors and correct texts.

#include <string>

#include "string_list.h"

namespace components {

class TExtStringGridCheck : public TObject {
public:
    bool GotoCell = false;
    bool AutoCorrect = false;
    bool AutoMarkError = false;
    bool UseCorrect = false;
    bool UseMarkError = false;

    virtual std::string MarkTextErrors(int col, int row, const std::string& text);
    virtual std::string CorrectText(int col, int row, const std::string& text);
    virtual void BeginCheck();
    virtual void EndCheck();
};

}  // namespace components

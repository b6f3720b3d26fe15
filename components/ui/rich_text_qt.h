#pragma once
// Rich-text runs (../rich_text.h) as Qt's text layout takes them: the grid's rich editor fills its
// document with them, and the cell painter lays them out.

#include <QString>
#include <QTextCharFormat>

#include "../rich_text.h"

namespace components {

// Sets a run's font on a char format: family (where the run names one), size (where it has one),
// weight, italic, underline and strike-out. The colour is each caller's.
void ApplyRichRunFont(QTextCharFormat& format, const TRichRun& run);
// A run's text with its paragraph and line breaks as Qt's separators.
QString RichRunText(const TRichRun& run);

}  // namespace components

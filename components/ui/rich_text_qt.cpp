/*
 * Carries a rich-text run's font and characters over into Qt's own types.
 */
#include "rich_text_qt.h"

#include <QFont>

namespace components {

void ApplyRichRunFont(QTextCharFormat& format, const TRichRun& run) {
    if (!run.FontName.empty()) format.setFontFamilies({QString::fromLatin1(run.FontName.c_str())});
    // 21 half points give 10.5 pt; zero keeps the size the format already has.
    if (run.HalfPoints > 0) format.setFontPointSize(run.HalfPoints / 2.0);
    format.setFontWeight(run.Bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(run.Italic);
    format.setFontUnderline(run.Underline);
    format.setFontStrikeOut(run.StrikeOut);
}

QString RichRunText(const TRichRun& run) {
    QString t = QString::fromStdU16String(run.Text);
    // Qt's text layout breaks paragraphs and lines at these separators.
    t.replace(u'\n', QChar::ParagraphSeparator).replace(u'\v', QChar::LineSeparator);
    return t;
}

}  // namespace components

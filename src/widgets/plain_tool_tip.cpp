/*
 * Returns `text` unchanged unless Qt might read it as markup; such text is HTML-escaped and
 * wrapped in a paragraph with pre-wrap, so its spaces and line breaks still show.
 */
#include "widgets/plain_tool_tip.h"

#include <QTextDocument>

namespace qv::ui {

QString plainToolTip(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style=\"white-space:pre-wrap\">%1</p>").arg(text.toHtmlEscaped());
}

} // namespace qv::ui

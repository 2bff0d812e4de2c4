#pragma once

#include <QString>

namespace qv::ui {

// A tool tip that shows `text` as typed: Qt reads a tip that looks like
// markup as rich text, so such a text is escaped inside a paragraph that
// keeps its spaces.
QString plainToolTip(const QString &text);

} // namespace qv::ui

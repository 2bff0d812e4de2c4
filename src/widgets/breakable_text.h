#pragma once

#include <QString>

namespace qv::ui {

// `text` with a break chance (U+200B, drawn as nothing) every few
// characters of a run too long for a line, so a word-wrapped label wraps a
// long ID or name instead of growing past its room. Shorter runs are kept.
QString breakableText(const QString &text);

// A figure with a break chance after each thousands separator, so a
// word-wrapped label of a large amount wraps between its digit groups
// ("₱99,999,999," over "999.99") instead of widening its row.
QString breakableFigure(const QString &text);

} // namespace qv::ui

#pragma once

#include <QString>

namespace qv::ui {

// `text` with a break chance (U+200B, drawn as nothing) every few
// characters of a run too long for a line, so a word-wrapped label wraps a
// long ID or name instead of growing past its room. Shorter runs are kept.
QString breakableText(const QString &text);

} // namespace qv::ui

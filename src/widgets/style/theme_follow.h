#pragma once

#include "widgets/style/palette.h"

#include <QString>

#include <functional>

class QLabel;
class QWidget;

namespace qv::ui {

// Runs `apply` with the colours of the applied theme now and again whenever
// the theme changes while `widget` lives: for what a style sheet cannot
// colour (icons drawn in a colour, painted figures).
void followTheme(QWidget *widget, std::function<void(const ThemeColors &)> apply);

// One colour of the theme, e.g. &ThemeColors::hint.
using ThemeRole = QColor ThemeColors::*;

// A Material icon in a colour of the theme that follows a theme change.
QLabel *themedIconLabel(const QString &iconName, ThemeRole role, int size, QWidget *parent);

} // namespace qv::ui

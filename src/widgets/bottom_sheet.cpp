/*
 * Opens content on a modal overlay and awaits its result. finishSheet and dismissSheet find the
 * overlay that holds a widget by walking up its parents, so they close only that layer and not one
 * opened over it.
 */
#include "widgets/bottom_sheet.h"

#include <QAbstractButton>

namespace qv::ui {

namespace {

// The layer that holds `inside`, found through its parents: the window's
// top-most layer may be another one opened over it.
ModalOverlay *layerOf(const QWidget *inside)
{
    // The search starts at the parent, so it finds the nearest enclosing overlay. With no parent,
    // it finds none.
    for (QWidget *widget = inside ? inside->parentWidget() : nullptr; widget; widget = widget->parentWidget()) {
        if (auto *overlay = qobject_cast<ModalOverlay *>(widget))
            return overlay;
    }
    return nullptr;
}

} // namespace

QCoro::Task<std::optional<QVariant>> showSheet(QWidget *context, QWidget *content, ModalOverlay::Placement placement)
{
    auto *overlay = new ModalOverlay(context, placement);
    overlay->setContent(content);
    auto shown = overlay->exec();
    // The content finishes the awaited task through finishSheet or dismissSheet. An empty optional
    // means the sheet was dismissed.
    const std::optional<QVariant> result = co_await std::move(shown);
    co_return result;
}

QCoro::Task<bool> showFormSheet(QWidget *context, QWidget *content)
{
    auto shown = showSheet(context, content);
    const std::optional<QVariant> result = co_await std::move(shown);
    // Only a result that converts to true counts as saved. A dismissal or any other value gives
    // false.
    co_return result.has_value() && result->toBool();
}

bool finishSheet(const QWidget *inside, const QVariant &result)
{
    ModalOverlay *overlay = layerOf(inside);
    // A hidden overlay has already closed, so it is not finished a second time.
    if (!overlay || overlay->isHidden())
        return false;
    overlay->finish(result);
    return true;
}

bool dismissSheet(const QWidget *inside)
{
    ModalOverlay *overlay = layerOf(inside);
    if (!overlay || overlay->isHidden())
        return false;
    overlay->dismiss();
    return true;
}

void finishSheetOn(QAbstractButton *button, const QVariant &result)
{
    // The button is the connection's context, so the connection ends when the button is destroyed.
    QObject::connect(button, &QAbstractButton::clicked, button, [button, result] { finishSheet(button, result); });
}

} // namespace qv::ui

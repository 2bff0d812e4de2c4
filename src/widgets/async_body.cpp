/*
 * Holds one page at a time in a stack. showPage drops any earlier page before it adds the new one,
 * and it records which kind is now shown. The default loading and error views are centred on the
 * body.
 */
#include "widgets/async_body.h"

#include "widgets/page_scroll.h"
#include "widgets/spinner.h"
#include "widgets/text_roles.h"

#include <QLabel>

namespace qv::ui {

AsyncBody::AsyncBody(QWidget *parent)
    : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("asyncBody"));
}

void AsyncBody::clearPages()
{
    clearStack(this);
    _shown = Shown::nothing;
}

AsyncBody::Shown AsyncBody::showPage(QWidget *page, Shown kind)
{
    // The page shown before is dropped first, so the stack never holds more than the current page.
    if (count() > 0)
        clearStack(this);
    addWidget(page);
    setCurrentWidget(page);
    _shown = kind;
    return kind;
}

QWidget *AsyncBody::loadingView()
{
    return centredOnPage(new Spinner(this), this);
}

QWidget *AsyncBody::errorView(const QString &message)
{
    // The red danger tone and word wrap keep a long message inside the page.
    auto *error = textLabel(QStringLiteral("Error: ") + message, TextRole::body, TextTone::danger, this);
    error->setObjectName(QStringLiteral("asyncBodyError"));
    error->setWordWrap(true);
    error->setAlignment(Qt::AlignCenter);
    return centredOnPage(error, this);
}

} // namespace qv::ui

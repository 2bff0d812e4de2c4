/*
 * Builds a page that takes over when the shop data file cannot be used: it says whether the file
 * belongs to another program or is damaged, shows the file's path and names the recovery steps
 * after that file. The constructor reads the problem once from dataFileProblemProvider and keeps
 * only the path, in the platform's native form. openFolder later turns that path back into a
 * folder URL and hands it to the URL launcher, showing an error snack bar if the launch fails.
 */
#include "screens/signin/data_file_problem_screen.h"

#include "providers/database_provider.h"
#include "providers/url_launcher_provider.h"
#include "widgets/common_widgets.h"
#include "widgets/content_button.h"
#include "widgets/page_scroll.h"
#include "widgets/snack_bar.h"
#include "widgets/style/palette.h"
#include "widgets/style/scales.h"
#include "widgets/text_roles.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

namespace qv::ui {

DataFileProblemScreen::DataFileProblemScreen(state::ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , _container(container)
{
    setObjectName(QStringLiteral("dataFileProblemScreen"));
    // Read once here; nothing in this screen listens for the problem later, so the page keeps what
    // it showed when it was built.
    const std::optional<db::UnusableFile> problem = container.read(dataFileProblemProvider);
    // With no problem reported, notOurs is false, so the page shows the damaged-file texts with an
    // empty path.
    const bool notOurs = problem && problem->reason == db::UnusableFile::Reason::notOurs;
    // Native separators make the path read as the platform writes it, with backslashes on Windows;
    // openFolder reverses this before building the URL.
    _path = problem ? QDir::toNativeSeparators(problem->path) : QString();

    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(space::regular);

    layout->addWidget(iconLabel(QStringLiteral("error_outline"), QColor::fromRgba(colors::red), iconSize::feature, column), 0,
                      Qt::AlignLeft);

    // Every text of the page wraps: the page may be narrow and the path long.
    const auto addText = [&](const QString &text, TextRole role, TextTone tone, const char *name) {
        QLabel *label = textLabel(text, role, tone, column);
        label->setObjectName(QLatin1String(name));
        label->setWordWrap(true);
        layout->addWidget(label);
        return label;
    };
    addText(notOurs ? QStringLiteral("This file is not Quorvane's shop data")
                    : QStringLiteral("The shop data file is damaged"),
            TextRole::headline, TextTone::normal, "dataFileProblemTitle");

    // Three cases: another program's file; a damaged file with a detail, which goes into the
    // brackets; a damaged file without one, which gets the plain sentence.
    QString what;
    if (notOurs)
        what = QStringLiteral("It holds another program's tables. Quorvane has left it as it is and cannot work with "
                              "it.");
    else if (problem && !problem->detail.isEmpty())
        what = QStringLiteral("Quorvane cannot read it (%1), so it cannot work with it.").arg(problem->detail);
    else
        what = QStringLiteral("Quorvane cannot read it, so it cannot work with it.");
    addText(what, TextRole::bodyLarge, TextTone::normal, "dataFileProblemText");

    // Selectable so the user can copy the path into a file manager.
    addText(_path, TextRole::bodyLarge, TextTone::hint, "dataFileProblemPath")
        ->setTextInteractionFlags(Qt::TextSelectableByMouse);

    layout->addWidget(textLabel(QStringLiteral("What you can do"), TextRole::heading, column));
    // Only the last part of the path goes into the steps, e.g. a path ending in shop.db makes both
    // steps name shop.db.
    const QString name = QFileInfo(_path).fileName();
    const QStringList steps{
        QStringLiteral("• To start afresh: close Quorvane and move %1 to another folder (keep it if it matters to "
                       "you). Quorvane then makes a new, empty one in its place.")
            .arg(name),
        QStringLiteral("• To go back to a backup: close Quorvane, move %1 away and put the backup copy in its place "
                       "under the name %1.")
            .arg(name),
        QStringLiteral("• A shop that signs in to the cloud gets its orders, customers and stock back at its next "
                       "sign-in."),
    };
    // The steps share one wrapped label, separated by line breaks.
    addText(steps.join(QLatin1Char('\n')), TextRole::bodyLarge, TextTone::normal, "dataFileProblemSteps");

    auto *open = new PrimaryButton(QStringLiteral("Open the folder"), column);
    open->setObjectName(QStringLiteral("openDataFolderButton"));
    open->setIconName(QStringLiteral("folder_open"));
    open->setOnPressed([this] { openFolder(); });
    layout->addWidget(open, 0, Qt::AlignLeft);
    // The stretch holds the content at the top when the page is taller than the text.
    layout->addStretch(1);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(centredPageScroll(column, 560, QMargins(space::xlarge, 48, space::xlarge, space::xlarge)));
}

void DataFileProblemScreen::openFolder()
{
    // Back to forward slashes, then the file's absolute folder: for a file at C:\Shop\shop.db the
    // URL points at C:/Shop.
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(QDir::fromNativeSeparators(_path)).absolutePath());
    QString whyNot;
    // launchUrl may fill whyNot with a reason; an empty one falls back to the generic message.
    if (!launchUrl(_container, folder, &whyNot))
        SnackBar::showError(this, whyNot.isEmpty() ? QStringLiteral("The folder could not be opened.") : whyNot);
}

} // namespace qv::ui

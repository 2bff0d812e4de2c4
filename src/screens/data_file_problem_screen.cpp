/*
 * Tells the user that the shop data file cannot be used, and offers ways out. The constructor
 * reads the problem once from dataFileProblemProvider and builds a static page from it. The title
 * and explanation depend on whether the file belongs to another program or simply cannot be read.
 * The page shows the file's path and recovery steps that name the file. Its button opens the
 * containing folder through launchUrl, and a snack bar reports any failure.
 */
#include "screens/data_file_problem_screen.h"

#include "providers/database_provider.h"
#include "screens/frame_widgets.h"
#include "widgets/app_colors.h"
#include "widgets/common_widgets.h"
#include "widgets/fonts.h"
#include "widgets/page_scroll.h"
#include "widgets/snack_bar.h"
#include "widgets/url_launcher.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

// Every body paragraph here is a word-wrapped label in the 15-point sub font, named for lookup.
QLabel *paragraph(const QString &text, const char *name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    label->setFont(Fonts::sub(15));
    return label;
}

} // namespace

DataFileProblemScreen::DataFileProblemScreen(state::ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , _container(container)
{
    setObjectName(QStringLiteral("dataFileProblemScreen"));
    // The problem is read, not listened to, so the page does not change if the provider does
    // later.
    const std::optional<db::UnusableFile> problem = container.read(dataFileProblemProvider);
    // With no problem at all, notOurs is false and the page reads as a damaged file.
    const bool notOurs = problem && problem->reason == db::UnusableFile::Reason::notOurs;
    // The path is stored with native separators for display. openFolder converts them back before
    // building the URL.
    _path = problem ? QDir::toNativeSeparators(problem->path) : QString();

    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);

    layout->addWidget(iconLabel(QStringLiteral("error_outline"), QColor::fromRgba(colors::red), 56, column), 0,
                      Qt::AlignLeft);

    auto *title = new QLabel(notOurs ? QStringLiteral("This file is not Quorvane's shop data")
                                     : QStringLiteral("The shop data file is damaged"),
                             column);
    title->setObjectName(QStringLiteral("dataFileProblemTitle"));
    title->setWordWrap(true);
    title->setFont(Fonts::head(24, QFont::Bold));
    layout->addWidget(title);

    // There are three wordings: another program's file; an unreadable file with the reader's
    // detail in brackets; and an unreadable file with no detail, which also covers the case where
    // no problem is present.
    QString what;
    if (notOurs)
        what = QStringLiteral("It holds another program's tables. Quorvane has left it as it is and cannot work with "
                              "it.");
    else if (problem && !problem->detail.isEmpty())
        what = QStringLiteral("Quorvane cannot read it (%1), so it cannot work with it.").arg(problem->detail);
    else
        what = QStringLiteral("Quorvane cannot read it, so it cannot work with it.");
    layout->addWidget(paragraph(what, "dataFileProblemText", column));

    auto *path = paragraph(_path, "dataFileProblemPath", column);
    path->setProperty("hintText", true);
    // Mouse selection lets the user copy the path to find the file by hand.
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(path);

    auto *heading = new QLabel(QStringLiteral("What you can do"), column);
    heading->setFont(Fonts::head(18, QFont::Bold));
    layout->addWidget(heading);
    // Only the file name goes into the steps. For example, a path of C:\data\qv.db yields "qv.db"
    // in both move instructions.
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
    // All three steps go into one wrapped paragraph, each starting on its own line.
    layout->addWidget(paragraph(steps.join(QLatin1Char('\n')), "dataFileProblemSteps", column));

    auto *open = new PrimaryButton(QStringLiteral("Open the folder"), column);
    open->setObjectName(QStringLiteral("openDataFolderButton"));
    open->setIconName(QStringLiteral("folder_open"));
    open->setOnPressed([this] { openFolder(); });
    layout->addWidget(open, 0, Qt::AlignLeft);
    layout->addStretch(1);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    // The content column is capped at 560 pixels and centred in a scroll area.
    page->addWidget(centredPageScroll(column, 560, QMargins(24, 48, 24, 24)));
}

void DataFileProblemScreen::openFolder()
{
    // The URL points at the directory that holds the file, not at the file itself.
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(QDir::fromNativeSeparators(_path)).absolutePath());
    QString whyNot;
    // launchUrl may leave whyNot empty on failure, and a generic message is shown then.
    if (!launchUrl(_container, folder, &whyNot))
        SnackBar::showError(this, whyNot.isEmpty() ? QStringLiteral("The folder could not be opened.") : whyNot);
}

} // namespace qv::ui

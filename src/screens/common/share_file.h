#pragma once

#include "core/state/container.h"
#include "services/file_share.h"

#include <QString>
#include <QCoro/QCoroTask>

#include <memory>

class QWidget;

namespace qv::ui {

// This computer's sharing; throws "Sharing is not available." when it has
// none.
std::shared_ptr<FileShare> requireFileShare(state::ProviderContainer &container);

// The share dialog for `file` with `text`, over the window of `parent`; its
// "Open folder" opens through the desktop's apps.
QCoro::Task<> shareFile(QWidget *parent, state::ProviderContainer &container, std::shared_ptr<FileShare> share,
                        QString file, QString text);

} // namespace qv::ui

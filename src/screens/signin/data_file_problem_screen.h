#pragma once

#include "core/state/container.h"

#include <QWidget>

namespace qv::ui {

// Takes the place of every other screen when the shop data file cannot be
// used (another program's file, or a damaged one): says what is wrong with
// which file and what the user can do. It stays until the program closes;
// nothing else could work on such a file.
class DataFileProblemScreen : public QWidget {
    Q_OBJECT
public:
    explicit DataFileProblemScreen(state::ProviderContainer &container, QWidget *parent = nullptr);

private:
    void openFolder();

    state::ProviderContainer &_container;
    QString _path;
};

} // namespace qv::ui

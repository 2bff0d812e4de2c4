#pragma once

#include "core/state/container.h"

#include <QLabel>
#include <QString>

namespace qv::ui {

// A stock item's square picture with rounded corners: the stored path's
// image (a local file, or an http(s) address), or `placeholder` in a tinted
// box when there is no path or it cannot be loaded.
class ItemPicture : public QLabel {
    Q_OBJECT
public:
    ItemPicture(state::ProviderContainer &container, const QString &path, int size, QWidget *parent = nullptr,
                const QString &placeholder = QStringLiteral("inventory_2"));

    // Whether a picture (not the placeholder icon) is shown.
    bool showsImage() const { return _showsImage; }
    void showImage(const QImage &image);
    void showPlaceholder();

private:
    int _size;
    QString _placeholder;
    bool _showsImage = false;
    state::Subscription _subscription;
};

} // namespace qv::ui

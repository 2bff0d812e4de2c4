#pragma once

#include "core/state/container.h"

#include <QStringList>
#include <QWidget>

#include <vector>

class QVBoxLayout;

namespace qv::ui {

class TileGrid;

// The settings menu: shop profile and receipt settings for administrators,
// printer and app settings for everyone, and for everyone else a card
// saying the rest is restricted.
class SettingsMenuScreen : public QWidget {
    Q_OBJECT
public:
    explicit SettingsMenuScreen(state::ProviderContainer &container, QWidget *parent = nullptr);
    ~SettingsMenuScreen() override;

    static constexpr int gridAbove = 600;

    // Columns of the layout now: 2 on a window wider than 600 px, else 1.
    int columnCount() const;

    // For tests.
    QStringList entryTitles() const;
    bool restrictionShown() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();

    state::ProviderContainer &_container;
    QWidget *_content;
    QVBoxLayout *_contentLayout;
    TileGrid *_grid = nullptr;
    std::vector<QWidget *> _cells;
    bool _wide = false;
    std::vector<state::Subscription> _subscriptions;
};

} // namespace qv::ui

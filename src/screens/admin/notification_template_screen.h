#pragma once

#include "core/shop/notification_templates.h"
#include "core/state/container.h"
#include "providers/notification_template_provider.h"

#include <QColor>
#include <QFrame>
#include <QString>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <functional>
#include <vector>

namespace qv::ui {

class AppInput;
class AsyncBody;
class PrimaryButton;

// One message text on the SMS screen: its field keeps what the user typed
// (a later change of the stored texts does not replace it), and "Save
// Template" saves it as typed, untrimmed and unchecked, with the text the
// editor showed before (as it opened, or as last saved), so an unchanged
// text is not sent over another computer's.
class TemplateEditor : public QFrame {
    Q_OBJECT
public:
    using SaveAction = std::function<QCoro::Task<TemplateSave>(QString text, QString opened)>;

    struct Look {
        QString title;
        QString description;
        QString icon;
        QColor color;
    };

    TemplateEditor(const Look &look, const QString &initialText, SaveAction onSave, QWidget *parent = nullptr);

    QString text() const;
    QCoro::Task<> save();

private:
    Look _look;
    SaveAction _save;
    QString _opened;
    AppInput *_field;
    PrimaryButton *_button;
};

// "SMS Templates": the shop's three customer messages with the placeholders
// they may hold, each saved on its own.
class NotificationTemplateScreen : public QWidget {
    Q_OBJECT
public:
    explicit NotificationTemplateScreen(state::ProviderContainer &container, bool asPage = true,
                                        QWidget *parent = nullptr);
    ~NotificationTemplateScreen() override;

    // The editor of `kind`, once the texts are loaded.
    TemplateEditor *editor(TemplateKind kind) const;

private:
    void render();
    QWidget *buildContent(const NotificationTemplates &texts);

    state::ProviderContainer &_container;
    AsyncBody *_body = nullptr;
    std::vector<TemplateEditor *> _editors;
    bool _built = false;
    std::vector<state::Subscription> _subscriptions;
};

} // namespace qv::ui

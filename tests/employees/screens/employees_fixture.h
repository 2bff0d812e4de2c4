#pragma once

#include "frame/frame_fixture.h"

#include "core/utils/pin_hash.h"
#include "providers/employee_provider.h"
#include "screens/employees/employee_list_screen.h"
#include "screens/employees/employee_sheets.h"
#include "support/screen_harness.h"
#include "widgets/snack_bar.h"

#include <QComboBox>
#include <QPushButton>

namespace qv::test {

// A shop signed in offline (a local user) or in the cloud (an owner account
// on the stand-in backend), and the Employees screen over it.
class EmployeesTest : public FrameTest {
protected:
    // Signs an owner in to a cloud business whose id is the owner's account
    // id; gives that id.
    QString signInCloudOwner()
    {
        business = FrameTest::signInCloudOwner();
        return business;
    }

    // A backend account that is a member of `businessId` (none: no membership).
    QString cloudMember(const QString &email, const QString &fullName, const QString &role,
                        const QString &branchId = {}, const QString &businessId = {})
    {
        const QString id = server->createUser(email, QString::fromLatin1(password),
                                              json{{"full_name", fullName.toStdString()}});
        accounts.insert(email);
        seedMember(businessId.isEmpty() ? business : businessId, id, role, branchId);
        return id;
    }

    std::optional<json> memberRow(const QString &userId, const QString &businessId)
    {
        for (const json &row : membersOf(*server, businessId))
            if (row.value("user_id", "") == userId.toStdString())
                return row;
        return std::nullopt;
    }

    ui::EmployeeListScreen *showList(int width = 1280, int height = 800)
    {
        auto *screen = host(new ui::EmployeeListScreen(*container, true), width, height);
        EXPECT_TRUE(waitUntil([&] { return !listValue().isLoading(); }));
        settle();
        return screen;
    }
    ui::EmployeeListScreen *screen() const { return qobject_cast<ui::EmployeeListScreen *>(navigator->home()); }

    state::AsyncValue<std::vector<EmployeeDto>> listValue() { return container->read(employeeListProvider); }

    // The list as the holder settles on it.
    std::vector<EmployeeDto> employees()
    {
        std::optional<std::vector<EmployeeDto>> value;
        auto subscription = container->listen(
            employeeListProvider,
            [&](const auto &v) {
                if (!v.isLoading() && v.hasValue())
                    value = v.value();
            },
            true);
        EXPECT_TRUE(waitUntil([&] { return value.has_value(); }));
        return value.value_or(std::vector<EmployeeDto>{});
    }

    QPushButton *card(const QString &userId) const
    {
        for (auto *c : navigator->home()->findChildren<QPushButton *>(QStringLiteral("employeeCard")))
            if (c->property("userId").toString() == userId && c->isVisibleTo(navigator.get()))
                return c;
        return nullptr;
    }
    QString cardText(const QString &userId, const QString &part) const
    {
        QPushButton *c = card(userId);
        QWidget *w = c ? c->findChild<QWidget *>(part) : nullptr;
        return w ? ScreenDriver::textOf(w) : QString();
    }

    // Takes the snack bar away, so the next wait sees a new one.
    void clearSnack()
    {
        if (auto *bar = ui::SnackBar::current(navigator.get()))
            bar->dismiss();
        settle();
        EXPECT_EQ(snack(), QString());
    }

    // Opens the add sheet from the screen and waits for it.
    ui::EmployeeAddSheet *openAddSheet()
    {
        screen()->addEmployee();
        EXPECT_TRUE(waitUntil([&] { return driver().dialog() != nullptr; }));
        return driver().dialog()->findChild<ui::EmployeeAddSheet *>();
    }
    void chooseRole(const QString &role)
    {
        auto *box = driver().inDialog<QComboBox>(QStringLiteral("employeeRoleField"));
        ASSERT_TRUE(box);
        box->setCurrentIndex(box->findData(role));
    }
    // The entries of the open manage dialog, in order.
    QStringList manageEntries() const
    {
        QStringList entries;
        if (QWidget *d = driver().dialog())
            for (auto *b : d->findChildren<QPushButton *>(QStringLiteral("manageEntry")))
                entries << b->text();
        return entries;
    }
    bool dialogOpen(const QString &name) const
    {
        QWidget *d = driver().dialog();
        return d && d->objectName() == name;
    }

    std::optional<db::User> storedUser(const QString &id)
    {
        db::SelectOptions query;
        query.where = database().users().id.eq(id);
        auto rows = await(database().select<db::User>(query));
        return rows.empty() ? std::nullopt : std::optional<db::User>(rows.front());
    }

    QString addShift(const QString &user, const QDateTime &in, std::optional<QDateTime> out,
                     const QString &shopId = {})
    {
        auto row = db::ShiftsCompanion::insert(shopId.isEmpty() ? business : shopId, user, in);
        const QString id = Ids::uuidV4();
        row.id = id;
        if (out)
            row.clockOut = *out;
        await(database().insert(row));
        return id;
    }

    QString business;
};

} // namespace qv::test

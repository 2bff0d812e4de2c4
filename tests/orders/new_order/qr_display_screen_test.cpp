/*
 * Checks the screen that shows an order's claim code as a QR code. The fixture's open() builds the
 * screen from the shared container and waits for its load to finish. One test reads the label
 * texts and renders the code widget into images on white and on a dark ground, decoding each back
 * to the stored claim number. The other test gives an id with no order and expects the not-found
 * state instead of a code.
 */
#include "orders/model/orders_fixture.h"

#include "core/utils/qr_codes.h"
#include "screens/orders/qr_display_screen.h"
#include "widgets/common_widgets.h"

#include <QLabel>

using namespace qv;
using namespace qv::test;
using qv::ui::ClaimQrCode;
using qv::ui::EmptyState;
using qv::ui::QrDisplayScreen;

namespace {

class QrDisplayScreenTest : public OrdersTest {
protected:
    // Shows the screen at a fixed size and blocks until loading ends; a timeout records a failure
    // but still returns the screen.
    std::unique_ptr<QrDisplayScreen> open(const QString &orderId)
    {
        auto screen = std::make_unique<QrDisplayScreen>(*container, orderId);
        screen->resize(500, 800);
        screen->show();
        EXPECT_TRUE(waitUntil([&] { return !screen->isLoading(); }));
        return screen;
    }
    // Looks a label up by object name; a missing label yields a placeholder so the comparison
    // fails with readable text instead of crashing.
    static QString labelText(QWidget *screen, const char *name)
    {
        auto *l = screen->findChild<QLabel *>(QString::fromLatin1(name));
        return l ? l->text() : QStringLiteral("(missing)");
    }
};

} // namespace

TEST_F(QrDisplayScreenTest, ShowsTheClaimCodeAsAReadableQrCode)
{
    const QString id = create(basicOrder());
    const db::Order row = order(id);
    auto screen = open(id);

    EXPECT_EQ(labelText(screen.get(), "claimQrOrderNumber"), "Order #" + row.orderNumber);
    EXPECT_EQ(labelText(screen.get(), "claimQrClaimCode"), "Claim Code: " + row.claimNumber);
    EXPECT_EQ(labelText(screen.get(), "claimQrHint"), "Show this code to staff for quick pickup");

    auto *code = screen->findChild<ClaimQrCode *>();
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->size(), QSize(200, 200));
    // Drawn on white, the code reads back as the stored claim code, case kept.
    QImage picture(code->size(), QImage::Format_ARGB32);
    picture.fill(Qt::white);
    // DrawChildren with no background flag means only the widget's own painting lands on the
    // pre-filled image.
    code->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(decodeQr(picture).value_or("(nothing read)"), row.claimNumber);
    // The quiet margin stays clear.
    for (int i = 0; i < 200; ++i) {
        // Row 5 and column 5 span the full 200 pixels, so any dark module reaching into the border
        // fails here, with the index printed.
        EXPECT_EQ(picture.pixelColor(i, 5), QColor(Qt::white)) << i;
        EXPECT_EQ(picture.pixelColor(5, i), QColor(Qt::white)) << i;
    }
    // On a dark window the code keeps its own white ground, so it still reads.
    QImage onDark(code->size(), QImage::Format_ARGB32);
    // A near-black fill stands in for a dark theme; if the widget painted no ground of its own,
    // decoding would fail.
    onDark.fill(QColor(0x12, 0x12, 0x12));
    code->render(&onDark, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(decodeQr(onDark).value_or("(nothing read)"), row.claimNumber);
}

TEST_F(QrDisplayScreenTest, UnknownOrderShowsNotFound)
{
    auto screen = open(QStringLiteral("no-such-order"));
    auto *empty = screen->findChild<EmptyState *>();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->message(), "Order not found");
    // No code widget may be built when the order cannot be found.
    EXPECT_EQ(screen->findChild<ClaimQrCode *>(), nullptr);
}

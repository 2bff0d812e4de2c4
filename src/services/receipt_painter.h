#pragma once

#include "core/receipt/receipt_document.h"

#include <QByteArray>
#include <QFont>
#include <QPageLayout>

class QPainter;
class QPagedPaintDevice;

namespace qv::receipt {

// The family the receipt is printed in (from fonts-urw-base35; metric twin
// of the PDF core Helvetica).
inline const QString kReceiptFontFamily = QStringLiteral("Nimbus Sans");

// Height of the whole page in points: the blocks plus the top and bottom margin.
qreal documentHeight(const ReceiptDocument &document);

// The roll page: the document's width, as tall as its content, no margins
// (the document keeps its own).
QPageLayout rollPageLayout(const ReceiptDocument &document);

// Draws the document on the painter's device, which must already show the
// roll page; coordinates are scaled from points to the device's resolution.
void paintDocument(QPainter &painter, const ReceiptDocument &document);

// Sets the roll page on the device and paints the document on one page.
// False when the device could not be painted on.
bool paintOnto(QPagedPaintDevice &device, const ReceiptDocument &document);

// The document as a one-page PDF. Throws when the PDF cannot be written.
QByteArray renderPdf(const ReceiptDocument &document);

} // namespace qv::receipt

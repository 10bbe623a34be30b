#pragma once

#include "platform/report/PageModel.h"

#include <QFont>

#include <functional>

class QPainter;
class QPrinter;

namespace report {

// The font a text is painted with, at the size the page is painted at. Arial Baltic is Arial with
// the Baltic code page of old Windows; with Unicode it is plain Arial.
QFont paintFont(const Font& font, double pixelsPerMm, double deviceDpi);

// Paints one page. The painter's origin is the paper's top-left corner; pixelsPerMm says how many
// of the device's pixels make a millimetre, so the same page serves any device at any zoom.
void paintPage(QPainter& painter, const Page& page, double pixelsPerMm);

// All pages, one copy, on the document's paper, without a dialog.
void printDocument(const Document& document, QPrinter& printer);

// Writes the document as a PDF file; throws ReportError when the file cannot be written.
void savePdf(const Document& document, const QString& fileName);
// The same for pages that come one at a time: produce lays them out and hands each one to the sink
// it is given, which paints it into the file and lets it go. The bytes are those savePdf writes
// for the same pages held whole.
void savePdf(const QString& title, const PageSetup& setup, const QString& fileName,
             const std::function<void(const PageSink&)>& produce);

} // namespace report

// The PDF merge module: the only code that links qpdf, loaded at the first
// merge.
// qpdf's headers want the new pointer holder.
#define POINTERHOLDER_TRANSITION 4
#include "platform/lazymod/lazy_module.h"

#include <QFile>
#include <QStringList>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <memory>
#include <vector>

// Appends the pages of all inputs in list order and writes one file. All four pointers must be
// valid. On failure failedFile names the input that could not be read, or stays empty when the
// fault lies elsewhere, such as in writing the output.
extern "C" __attribute__((visibility("default"))) bool contract_pdf_merge(const QStringList *inputsIn, const QString *outputIn,
                                                                        QString *failedFile, QString *error)
{
    const QStringList &inputs = *inputsIn;
    const QString &output = *outputIn;

    failedFile->clear();
    error->clear();
    try {
        QPDF merged;
        merged.emptyPDF();
        QPDFPageDocumentHelper target(merged);
        // the sources stay open until the result is written
        std::vector<std::unique_ptr<QPDF>> sources;
        // A failing input ends the merge before the writer exists, so no output is begun from part
        // of the list.
        for (const QString &input : inputs) {
            try {
                auto source = std::make_unique<QPDF>();
                source->processFile(QFile::encodeName(input).constData());
                // false appends the page at the end, which keeps the order.
                for (QPDFPageObjectHelper &page : QPDFPageDocumentHelper(*source).getAllPages())
                    target.addPage(page, false);
                // Page contents may be read from the source only during write(), so the source
                // must not be destroyed with this loop pass.
                sources.push_back(std::move(source));
            } catch (const std::exception &e) {
                *failedFile = input;
                *error = QString::fromLocal8Bit(e.what());
                return false;
            }
        }
        QPDFWriter writer(merged, QFile::encodeName(output).constData());
        writer.write();
        return true;
    } catch (const std::exception &e) {
        *error = QString::fromLocal8Bit(e.what());
        return false;
    }
}

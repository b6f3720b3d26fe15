// "Alles drucken" of a configuration at capacity into a PDF file through the printer's canvas.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QPageSize>
#include <QPrinter>

#include "drucker.h"
#include "../drucker_konfiguration.h"
#include "print_canvas_qt.h"
#include "offscreen_app.h"

namespace {

using krbsw_bench::App;

}  // namespace

static void BM_AllesDruckenPdf(benchmark::State& state) {
    App();
    KapazitaetsKonfigurationFuellen(Konfiguration);
    const QString datei = QDir::temp().filePath(QStringLiteral("krbsw_bench_drucker.pdf"));
    int seiten = 0;
    for (auto _ : state) {
        // Printer and canvas are created anew for each iteration, so their setup is timed too and
        // every run writes the same file again.
        QPrinter drucker(QPrinter::HighResolution);
        drucker.setOutputFormat(QPrinter::PdfFormat);
        drucker.setOutputFileName(datei);
        drucker.setPageSize(QPageSize(QPageSize::A4));
        // Declared after the printer, so it is destroyed before the printer it refers to.
        platform::QtPrintCanvas flaeche(drucker);
        DruckBeginnen(flaeche);
        KonfigurationDrucken(Konfiguration);
        // The page number is read while the print job is still open, before DruckBeenden().
        seiten = Seitennummer();
        DruckBeenden();
    }
    QFile::remove(datei);
    state.counters["pages"] = seiten;
}
BENCHMARK(BM_AllesDruckenPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

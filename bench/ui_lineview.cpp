// Appending a million planned-action lines to a view that follows the last line, as a large search does,
// then letting the window catch up once. Goal: under one second.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>
#include <memory>

#include "widgets/LineView.h"

namespace {

void AppendMillionLines(benchmark::State& state) {
    const int lineCount = int(state.range(0));
    // Texts built once: a real search hands over texts it already holds.
    const QString code = QStringLiteral("[GA.08]  ");
    const QString verb = QStringLiteral("Copier    ");
    const QString path = QStringLiteral("/home/user/rep1/projets/2005/sources/fichier.txt");
    const QString second = QStringLiteral("  /home/user/rep2/projets/2005/sources/fichier.txt");
    std::unique_ptr<LineView> previous;
    for (auto _ : state) {
        // Building, showing and freeing a view are not part of appending.
        state.PauseTiming();
        previous.reset();
        auto view = std::make_unique<LineView>();
        view->resize(640, 400);
        view->show();
        view->setFollowLast(true);
        QApplication::processEvents();
        state.ResumeTiming();

        for (int i = 0; i < lineCount; ++i) {
            view->appendLine({{code, QColor(128, 128, 0)},
                              {verb, Qt::black, true},
                              {path, QColor(0, 0, 255)},
                              {second, QColor(0, 128, 0)}});
        }
        QApplication::processEvents();

        const QScrollBar* bar = view->verticalScrollBar();
        if (view->lineCount() != lineCount || bar->value() != bar->maximum())
            state.SkipWithError("the view did not follow the last line");
        previous = std::move(view);
    }
    state.SetItemsProcessed(state.iterations() * lineCount);
}
BENCHMARK(AppendMillionLines)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Pages [5] Actions and [6] Résultats: the three action lists with their scripts, the execution of the
// lists, the undo of the last run, and the result memos with their logs.
#pragma once

#include <QObject>
#include <array>

#include "app/PageLinks.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class LineView;
namespace fopa {
enum class SearchKind;
}

// One page of the action lists ([5]), n = 1, 2, 3.
struct ActionPage {
    QWidget* page = nullptr;              // TS5n
    QLabel* count = nullptr;              // lbActn
    LineView* lines = nullptr;            // Memon
    QLineEdit* script = nullptr;          // edBATn
    QPushButton* execute = nullptr;       // btBATn
    QPushButton* exportScript = nullptr;  // btBATEditn
};

class ExecutionPages final : public QObject {
public:
    ExecutionPages(QWidget* actionsPage, QWidget* resultsPage);

    void wire(const PageLinks& links);
    // The state at creation: the first action list in front, the default script and log paths, an empty bar.
    void start();
    QPushButton* stopButton() const { return btStop_; }

    // Page [5] shown: fills the pages whose list a search rebuilt.
    void actionsPageShown();
    // A search empties the action pages of the lists it rebuilds.
    void searchStarted(fopa::SearchKind kind);
    // list: 1 to 3, or 0 for "Tout Executer".
    void executionStarted(int list);
    void executionEnded(int list);
    void resultsCleared(bool successesOnly);

private:
    void buildActionPage(ActionPage& action, int number, const QString& description);
    void buildResultsPage(QWidget* page);
    void exportLog(bool successes);

    const PageLinks* links_ = nullptr;

    QTabWidget* PageControl5_ = nullptr;
    std::array<ActionPage, 3> actionPages_;
    QPushButton* btBATRefresh_ = nullptr;
    QLabel* lbActionEnCours_ = nullptr;
    QProgressBar* pbRes_ = nullptr;
    LineView* memoResOK_ = nullptr;
    LineView* memoResBAD_ = nullptr;
    QLineEdit* edLogOk_ = nullptr;
    QLineEdit* edLogBAD_ = nullptr;
    QPushButton* btExportActOK_ = nullptr;
    QPushButton* btExportActFail_ = nullptr;
    QCheckBox* cbStopRun_ = nullptr;
    QCheckBox* cbTrash_ = nullptr;
    QLabel* lbProgress_ = nullptr;
    QPushButton* btUndo_ = nullptr;
    QPushButton* btStop_ = nullptr;
    QPushButton* btBatchAll_ = nullptr;
};

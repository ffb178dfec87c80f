// One QApplication for the whole test program, on the offscreen platform unless told otherwise, named as the
// program names itself so dialog titles and messages read as they do in the window.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <memory>

namespace {

QtMessageHandler previousHandler = nullptr;

// The offscreen platform warns each time a dialog is shown; that says nothing about the code under test.
void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains(QLatin1String("does not support propagateSizeHints"))) return;
    if (previousHandler)
        previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

class QtEnvironment : public testing::Environment {
public:
    void SetUp() override {
        previousHandler = qInstallMessageHandler(quietHandler);
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = std::make_unique<QApplication>(argc_, argv_);
        QApplication::setApplicationDisplayName(QStringLiteral("Folderpact"));
    }
    void TearDown() override {
        app_.reset();
        qInstallMessageHandler(previousHandler);
    }

private:
    int argc_ = 1;
    char name_[20] = "fopa_widgets_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

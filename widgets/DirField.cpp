#include "widgets/DirField.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QUrl>
#include <utility>

#include "platform/FileSystem.h"
#include "widgets/Dialogs.h"

ClickableImage::ClickableImage(QWidget* parent) : QLabel(parent) {
    setFixedSize(21, 21);
    setCursor(Qt::PointingHandCursor);
    // Reached by Tab, pressed by Space, like a button.
    setFocusPolicy(Qt::StrongFocus);
}

void ClickableImage::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit clicked();
    QLabel::mousePressEvent(event);
}

void ClickableImage::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        emit clicked();
        return;
    }
    QLabel::keyPressEvent(event);
}

void ClickableImage::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (!hasFocus()) return;
    // A picture shows no focus of its own: a focus frame tells where Space goes.
    QStylePainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
}

DirField::DirField(QLineEdit* edit, ClickableImage* indicator, QAbstractButton* browse,
                   QAbstractButton* explore, QString browseTitle, QPixmap okPicture, QPixmap badPicture,
                   platform::FileOps& ops, QObject* parent)
    : QObject(parent),
      edit_(edit),
      indicator_(indicator),
      browseTitle_(std::move(browseTitle)),
      ok_(std::move(okPicture)),
      bad_(std::move(badPicture)),
      ops_(ops) {
    // textChanged, not textEdited: text set by code refreshes the indicator too.
    connect(edit_, &QLineEdit::textChanged, this, &DirField::refresh);
    connect(indicator_, &ClickableImage::clicked, this, &DirField::indicatorClick);
    if (browse) connect(browse, &QAbstractButton::clicked, this, &DirField::browseClick);
    if (explore) connect(explore, &QAbstractButton::clicked, this, &DirField::exploreClick);
    refresh();
}

bool DirField::directoryExists() const {
    return ops_.DirectoryExists(edit_->text().toStdString());
}

void DirField::refresh() {
    const bool valid = directoryExists();
    indicator_->setPixmap(valid ? ok_ : bad_);
    indicator_->setToolTip(valid ? QStringLiteral("Le répertoire existe.")
                                 : QStringLiteral("Le répertoire n'existe pas : cliquez pour le créer."));
    const QString subject = subject_.isEmpty() ? edit_->text() : subject_;
    indicator_->setAccessibleName(subject +
                                  (valid ? QStringLiteral(" valide") : QStringLiteral(" introuvable")));
    indicator_->setAccessibleDescription(indicator_->toolTip());
    if (valid == valid_) return;
    valid_ = valid;
    emit validityChanged(valid);
}

void DirField::setSubject(const QString& subject) {
    subject_ = subject;
    refresh();
}

void DirField::indicatorClick() {
    if (directoryExists()) return;
    const QString text = edit_->text();
    if (!Dialogs::confirm(edit_->window(),
                          QStringLiteral("Voulez-vous créer le répertoire suivant :\r\n") + text))
        return;
    // One level only, and a failure stays silent: the indicator shows the outcome.
    ops_.CreateDir(text.toStdString());
    refresh();
}

void DirField::browseClick() {
    if (const auto chosen = Dialogs::browseDirectory(edit_->window(), browseTitle_)) edit_->setText(*chosen);
}

namespace {

// Outside a desktop environment the desktop's opener (xdg-open) opens a directory with the program the
// MIME defaults name for it, and fails after it has been started, unseen, when they name none. Asked first,
// they tell. Within a desktop environment, or where the defaults cannot be asked, the opener decides.
bool knownToHaveNoFileManager() {
    if (!qEnvironmentVariableIsEmpty("XDG_CURRENT_DESKTOP")) return false;
    const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (query.isEmpty()) return false;
    QProcess process;
    process.start(query,
                  {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("inode/directory")});
    if (!process.waitForFinished(5000) || process.exitStatus() != QProcess::NormalExit) return false;
    return process.readAllStandardOutput().trimmed().isEmpty();
}

}  // namespace

void DirField::exploreClick() {
    // A path that does not exist opens nothing, silently; a directory that nothing can open is told.
    if (!directoryExists()) return;
    if (knownToHaveNoFileManager() || !QDesktopServices::openUrl(QUrl::fromLocalFile(edit_->text())))
        Dialogs::message(edit_->window(),
                         QStringLiteral("Aucun programme n'a pu ouvrir ce répertoire :\r\n") + edit_->text());
}

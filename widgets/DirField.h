// The directory field pattern: an edit, a validity indicator that follows every change of the text (a click
// on a red cross offers to create the directory), a browse button and an explore button. The controls are
// the window's own (each carries its documented name); DirField wires them.
#pragma once

#include <QLabel>
#include <QObject>
#include <QPixmap>
#include <QString>

class QLineEdit;
class QAbstractButton;

namespace platform {
class FileOps;
}

// A picture that reports clicks, and Space while it has the focus: the validity indicators.
class ClickableImage : public QLabel {
    Q_OBJECT
public:
    explicit ClickableImage(QWidget* parent = nullptr);
signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

class DirField : public QObject {
    Q_OBJECT
public:
    // okPicture / badPicture: the pictures of imgOK and imgBAD.
    DirField(QLineEdit* edit, ClickableImage* indicator, QAbstractButton* browse, QAbstractButton* explore,
             QString browseTitle, QPixmap okPicture, QPixmap badPicture, platform::FileOps& ops,
             QObject* parent = nullptr);

    QLineEdit* edit() const { return edit_; }
    ClickableImage* indicator() const { return indicator_; }
    // True when the indicator shows the green tick.
    bool showsValid() const { return valid_; }

    // What the indicator tells of, for assistive technology: it reads "<subject> valide" or
    // "<subject> introuvable" (the edit's text by default).
    void setSubject(const QString& subject);

    // The edit's change handler: refresh the indicator from the current text.
    void refresh();
    // Offer to create the directory: "Voulez-vous créer le répertoire suivant :\r\n" + text; one level.
    void indicatorClick();
    void browseClick();
    // Opens the directory with the desktop's file manager; says so when nothing could open it.
    void exploreClick();

signals:
    void validityChanged(bool valid);

private:
    bool directoryExists() const;  // of the edit's text, as typed
    QLineEdit* edit_;
    ClickableImage* indicator_;
    QString browseTitle_;
    QPixmap ok_, bad_;
    platform::FileOps& ops_;
    bool valid_ = false;
    QString subject_;
};
